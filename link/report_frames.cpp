/*
 * Fills 64-byte command reports in place. Each builder sets the report id and command, then only
 * its own header and payload bytes. identityQuery instead starts from a zeroed report of its own,
 * so no tail of an earlier command goes out with it.
 */
#include "report_frames.h"

#include <algorithm>

namespace servoprog {

void frameMemoryChunk(Report& buffer, std::uint8_t command, std::uint16_t address, std::uint8_t length,
                      const std::uint8_t* data) {
    buffer[CommandReport::kReportId] = kCommandReportId;
    buffer[CommandReport::kCommand] = command;
    // The address is split big-endian: 0x1234 puts 0x12 in the high byte and 0x34 in the low one.
    // Each cast keeps only the low eight bits.
    buffer[CommandReport::kAddressHigh] = static_cast<std::uint8_t>(address >> 8);
    buffer[CommandReport::kAddressLow] = static_cast<std::uint8_t>(address);
    buffer[CommandReport::kLength] = length;
    if (data) std::copy_n(data, length, buffer.begin() + CommandReport::kData);
}

void frameBootCommand(Report& buffer, std::uint8_t command, std::span<const std::uint8_t> payload) {
    payload = payload.first(std::min(payload.size(), kReportSize - CommandReport::kBootPayload));
    buffer[CommandReport::kReportId] = kCommandReportId;
    buffer[CommandReport::kCommand] = command;
    buffer[CommandReport::kBootLength] = static_cast<std::uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), buffer.begin() + CommandReport::kBootPayload);
}

Report identityQuery() {
    Report query{};
    frameMemoryChunk(query, CMD_IDENTIFY, kImageAddress, IdentityReply::kSize);
    return query;
}

}  // namespace servoprog
