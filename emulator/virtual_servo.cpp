/*
 * Answers the virtual adapter's command reports. answer() checks the report ID, hands boot
 * commands to the boot handler, and serves identify, memory read and memory write from
 * VirtualServoState. Framing errors are noted in violations(), and every state change reaches the
 * change callback after it is made.
 */
#include "virtual_servo.h"

#include <algorithm>
#include <cstring>

namespace servoprog {

std::array<std::uint8_t, kImageSize> VirtualServoState::defaultMemory() {
    // Zero-filled, so every byte not set below is 0.
    std::array<std::uint8_t, kImageSize> m{};
    // Standard 500~2500 us limits, big-endian.
    m[0] = 0x3B; m[1] = 0xD0; m[2] = 0x0B; m[3] = 0xF6;
    m[4] = m[5] = 120;          // travel angle and its copy
    m[6] = 128;                 // neutral offset 0
    m[12] = 0x20;               // sensitivity level 1
    m[10] = m[39] = m[41] = m[43] = 0x00;  // damping 200 in all four sets
    m[11] = m[40] = m[42] = m[44] = 0xC8;
    m[17] = m[18] = m[19] = 200;  // PWM power
    m[15] = 180;
    m[48] = 15; m[49] = 3; m[50] = 20;  // made 2020/3/15
    const char name[] = "VSERVO01";
    // Eight characters are copied with no terminating zero; the bytes after them stay 0.
    std::memcpy(&m[64], name, 8);
    return m;
}

Report makeReply(std::uint8_t acknowledge, std::uint8_t error) {
    Report reply{};
    reply[ReplyReport::kReportId] = kCommandReportId;
    reply[ReplyReport::kAcknowledge] = acknowledge;
    reply[ReplyReport::kError] = error;
    return reply;
}

Report VirtualServo::refuse(const std::string& why) {
    // An empty reason refuses without noting a violation, as for an absent servo or a boot command
    // with no handler.
    if (!why.empty()) violations_.push_back(why);
    return makeReply(0);
}

std::optional<Report> VirtualServo::answer(const Report& command) {
    // The hook sees every report, even one refused for its report ID.
    if (onCommand_) onCommand_(command);
    if (command[CommandReport::kReportId] != kCommandReportId)
        return refuse("report ID " + std::to_string(command[CommandReport::kReportId]) + " instead of 4");
    const std::uint8_t cmd = command[CommandReport::kCommand];
    // Boot commands are routed before the presence check, so the boot handler alone decides how
    // they are answered when no servo is there.
    if (cmd >= CMD_BOOT_HELLO && cmd <= CMD_BOOT_EXIT) {
        if (bootHandler_) return bootHandler_(command);
        return refuse("");
    }
    // Checked before presence, so an unknown command is noted as a violation even with no servo.
    if (cmd != CMD_IDENTIFY && cmd != CMD_READ_MEMORY && cmd != CMD_WRITE_MEMORY)
        return refuse("unknown command " + std::to_string(cmd));
    if (!state_.servoPresent) return refuse("");
    if (cmd == CMD_IDENTIFY) {
        Report reply = makeReply(1);
        std::copy(state_.identity.begin(), state_.identity.end(), reply.begin() + ReplyReport::kData);
        return reply;
    }
    return memory(command);
}

Report VirtualServo::memory(const Report& command) {
    const unsigned address =
        command[CommandReport::kAddressHigh] << 8 | command[CommandReport::kAddressLow];
    const unsigned length = command[CommandReport::kLength];
    // A bad length is acknowledged with kErrorMalformed and noted, unlike an overrun, which is an
    // ordinary out-of-range reply: address 90 with length 10 ends at 100, past the 95-byte image.
    if (length == 0 || length > CommandReport::kMaxChunk) {
        violations_.push_back("chunk length " + std::to_string(length));
        return makeReply(1, kErrorMalformed);
    }
    if (address + length > kImageSize) return makeReply(1, kErrorOutOfRange);
    Report reply = makeReply(1);
    if (command[CommandReport::kCommand] == CMD_READ_MEMORY) {
        std::memcpy(reply.data() + ReplyReport::kData, &state_.memory[address], length);
    } else {
        std::memcpy(&state_.memory[address], command.data() + CommandReport::kData, length);
        // The faulty byte is forced only when this write covered its offset.
        if (const auto& fault = state_.storesByte; fault && fault->offset >= address && fault->offset < address + length)
            state_.memory[fault->offset] = fault->value;
        // Reported after memory changed, so a throwing callback leaves answer() with the write
        // already made.
        changed({ServoChange::Kind::Memory, address, length});
    }
    return reply;
}

void VirtualServo::setState(VirtualServoState state) {
    state_ = std::move(state);
    changed({ServoChange::Kind::Replaced, 0, 0});
}

void VirtualServo::setServoPresent(bool present) {
    state_.servoPresent = present;
    changed({ServoChange::Kind::Presence, 0, 0});
}

void VirtualServo::changed(const ServoChange& change) {
    if (onChange_) onChange_(change);
}

}  // namespace servoprog
