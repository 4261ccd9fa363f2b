/*
 * Moves reports between the host and the claimed adapter. Memory reads and writes are split by
 * chunked into paced exchanges; each chunk is framed in the shared command buffer and answered in
 * the shared reply buffer. Boot commands and the identity query go out as single reports.
 */
#include "transport.h"

#include "report_frames.h"

#include "device/timeouts.h"

#include <algorithm>
#include <cstring>

namespace servoprog {

bool Transport::send(const Report& report) {
    return state_.ClaimedDevice && state_.ClaimedDevice->writeReport(report);
}

bool Transport::receiveReply(Report& reply, std::chrono::milliseconds timeout) {
    return state_.ClaimedDevice && state_.ClaimedDevice->readReport(reply, timeout);
}

bool Transport::sendBootCommand(std::uint8_t command, std::span<const std::uint8_t> payload) {
    frameBootCommand(command_, command, payload);
    return send(command_);
}

bool Transport::sendIdentityQuery() { return send(identityQuery()); }

// One paced exchange per chunk. `step` frames and exchanges the chunk and
// returns false to end the transfer.
template <typename Step>
bool Transport::chunked(std::uint32_t address, std::uint16_t length, Step step) {
    std::size_t offset = 0;
    std::size_t remaining = length;
    while (remaining > 0) {
        // Worked example: a 95-byte transfer goes as a 59-byte chunk at the start address, then a
        // 36-byte chunk at the start address plus 59.
        const auto chunk = static_cast<std::uint8_t>(std::min(remaining, CommandReport::kMaxChunk));
        clock_.sleep(kChunkPause);
        if (!step(static_cast<std::uint16_t>(address), offset, chunk)) return false;
        address += chunk;
        offset += chunk;
        remaining -= chunk;
    }
    return true;
}

bool Transport::ReadServoMemory(std::uint8_t command, std::uint16_t address, std::uint8_t* destination,
                                std::uint16_t length) {
    return chunked(address, length, [&](std::uint16_t at, std::size_t offset, std::uint8_t chunk) {
        frameMemoryChunk(command_, command, at, chunk);
        // A failed send or a reply that does not arrive in time ends the transfer at this chunk,
        // and later chunks are never sent.
        if (!send(command_) || !receiveReply(kMemoryReplyTimeout)) return false;
        if (!acceptedWithoutError(reply_)) return false;
        // Only `chunk` bytes are taken from the reply's data area; the rest of the reply is
        // ignored.
        std::memcpy(destination + offset, reply_.data() + ReplyReport::kData, chunk);
        return true;
    });
}

bool Transport::WriteServoMemory(std::uint8_t command, std::uint16_t address, const std::uint8_t* source,
                                 std::uint16_t length) {
    return chunked(address, length, [&](std::uint16_t at, std::size_t offset, std::uint8_t chunk) {
        frameMemoryChunk(command_, command, at, chunk, source + offset);
        if (!send(command_) || !receiveReply(kMemoryReplyTimeout)) return false;
        // A write chunk counts as accepted on a non-zero acknowledge byte alone, unlike the read
        // path's acceptedWithoutError.
        return reply_[ReplyReport::kAcknowledge] != 0;
    });
}

}  // namespace servoprog
