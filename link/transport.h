// Report transport over the claimed adapter: one shared command buffer, one
// shared reply buffer, and the chunked memory transfers built on them.
//
// Ownership: the Transport owns both 64-byte buffers; it borrows the device
// from LinkState::ClaimedDevice at each exchange, never changes the state and
// never consults the other flags (callers do). The bootloader transport uses the same buffers
// through commandBuffer()/replyBuffer() and the raw sendCommand() and
// receiveReply() steps.
//
// Memory chunk framing: byte 0 = 4, byte 1 = command, bytes 2-3 = address
// (big-endian, low 16 bits of a wider counter), byte 4 = chunk length
// (at most 59), bytes 5.. = data for writes. Bytes after the chunk's data are
// left as the previous command left them. Every chunk is preceded by a 25 ms
// pause through the Clock.
#pragma once

#include "device/clock.h"
#include "link_state.h"
#include "device/reports.h"

#include <chrono>
#include <cstdint>

namespace servoprog {

class Transport {
public:
    Transport(const LinkState& state, Clock& clock) : state_(state), clock_(clock) {}

    // True when every chunk was acknowledged (byte 1 not 0) without error
    // (byte 2 = 0). On false, the chunks before the failing one are already
    // in `destination`; nothing of the failing one is. Length 0 sends nothing.
    bool ReadServoMemory(std::uint8_t command, std::uint16_t address, std::uint8_t* destination,
                         std::uint16_t length);
    // True when every chunk was acknowledged; the error byte is not examined.
    bool WriteServoMemory(std::uint8_t command, std::uint16_t address, const std::uint8_t* source,
                          std::uint16_t length);

    Report& commandBuffer() { return command_; }
    const Report& replyBuffer() const { return reply_; }

    // Writes the command buffer to the claimed device; false without one.
    bool sendCommand();
    // Reads one report into the reply buffer; false without a device, on an
    // I/O error, or when nothing arrives within `timeout`.
    bool receiveReply(std::chrono::milliseconds timeout);

    // A reply that memory reads and bootloader replies accept.
    static bool acceptedWithoutError(const Report& reply) {
        return reply[ReplyReport::kAcknowledge] != 0 && reply[ReplyReport::kError] == 0;
    }

    const LinkState& state() const { return state_; }

private:
    template <typename Step>
    bool chunked(std::uint8_t command, std::uint32_t address, std::uint16_t length, Step step);

    const LinkState& state_;
    Clock& clock_;
    Report command_{};
    Report reply_{};
};

}  // namespace servoprog
