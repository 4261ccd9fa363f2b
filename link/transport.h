// Report transport over the claimed adapter: one shared command buffer, one
// shared reply buffer, the chunked memory transfers and the boot commands
// built on them, and the presence poll's identity exchange beside them.
//
// Ownership: the Transport owns both 64-byte buffers and is the only writer
// of the command buffer, always through a builder of link/report_frames.h;
// the reply buffer is read-only to others. It borrows the device from
// LinkState::ClaimedDevice at each exchange, never changes the state and
// never consults the other flags (callers do).
//
// Memory transfers go in chunks of at most 59 bytes, each framed by
// frameMemoryChunk with the low 16 bits of a wider address counter, so a
// transfer past 0xFFFF wraps on the wire. Every chunk is preceded by a 25 ms
// pause through the Clock.
#pragma once

#include "device/clock.h"
#include "link_state.h"
#include "device/reports.h"

#include <chrono>
#include <cstdint>
#include <span>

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

    // Frames a boot command in the shared command buffer (frameBootCommand)
    // and writes it to the claimed device; false without one.
    bool sendBootCommand(std::uint8_t command, std::span<const std::uint8_t> payload);
    // Writes the poll's zeroed identity query (identityQuery), leaving the
    // shared command buffer as it is; false without a claimed device.
    bool sendIdentityQuery();

    // Reads one report into the shared reply buffer, or into `reply`, which
    // leaves the shared one as it is; false without a device, on an I/O
    // error, or when nothing arrives within `timeout`.
    bool receiveReply(std::chrono::milliseconds timeout) { return receiveReply(reply_, timeout); }
    bool receiveReply(Report& reply, std::chrono::milliseconds timeout);
    const Report& replyBuffer() const { return reply_; }

    // A reply that memory reads and bootloader replies accept.
    static bool acceptedWithoutError(const Report& reply) {
        return reply[ReplyReport::kAcknowledge] != 0 && reply[ReplyReport::kError] == 0;
    }

    const LinkState& state() const { return state_; }

private:
    bool send(const Report& report);
    template <typename Step>
    bool chunked(std::uint32_t address, std::uint16_t length, Step step);

    const LinkState& state_;
    Clock& clock_;
    Report command_{};
    Report reply_{};
};

}  // namespace servoprog
