#include "transport.h"

#include "device/timeouts.h"

#include <algorithm>
#include <cstring>

namespace servoprog {

bool Transport::sendCommand() {
    return state_.ClaimedDevice && state_.ClaimedDevice->writeReport(command_);
}

bool Transport::receiveReply(std::chrono::milliseconds timeout) {
    return state_.ClaimedDevice && state_.ClaimedDevice->readReport(reply_, timeout);
}

// One paced exchange per chunk; the address counter is wider than the 16 bits
// sent, so a transfer past 0xFFFF wraps on the wire. `step` does the chunk's
// exchange and returns false to end the transfer.
template <typename Step>
bool Transport::chunked(std::uint8_t command, std::uint32_t address, std::uint16_t length, Step step) {
    std::size_t offset = 0;
    std::size_t remaining = length;
    while (remaining > 0) {
        const auto chunk = static_cast<std::uint8_t>(std::min(remaining, CommandReport::kMaxChunk));
        clock_.sleep(kChunkPause);
        command_[CommandReport::kReportId] = kCommandReportId;
        command_[CommandReport::kCommand] = command;
        command_[CommandReport::kAddressHigh] = static_cast<std::uint8_t>(address >> 8);
        command_[CommandReport::kAddressLow] = static_cast<std::uint8_t>(address);
        command_[CommandReport::kLength] = chunk;
        if (!step(offset, chunk)) return false;
        address += chunk;
        offset += chunk;
        remaining -= chunk;
    }
    return true;
}

bool Transport::ReadServoMemory(std::uint8_t command, std::uint16_t address, std::uint8_t* destination,
                                std::uint16_t length) {
    return chunked(command, address, length, [&](std::size_t offset, std::uint8_t chunk) {
        if (!sendCommand() || !receiveReply(kMemoryReplyTimeout)) return false;
        if (!acceptedWithoutError(reply_)) return false;
        std::memcpy(destination + offset, reply_.data() + ReplyReport::kData, chunk);
        return true;
    });
}

bool Transport::WriteServoMemory(std::uint8_t command, std::uint16_t address, const std::uint8_t* source,
                                 std::uint16_t length) {
    return chunked(command, address, length, [&](std::size_t offset, std::uint8_t chunk) {
        std::memcpy(command_.data() + CommandReport::kData, source + offset, chunk);
        if (!sendCommand() || !receiveReply(kMemoryReplyTimeout)) return false;
        return reply_[ReplyReport::kAcknowledge] != 0;
    });
}

}  // namespace servoprog
