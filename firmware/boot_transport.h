// The bootloader commands, sent through the link's transport: it frames each
// packet as a boot command (link/report_frames.h) in its shared command
// buffer and reads the reply into its shared reply buffer. Boot reply:
// accepted when byte 1 is not 0 and byte 2 is 0; its data start at byte 5.
// Every transfer does nothing while LinkState::LinkUp is clear, so an adapter
// unplugged during the update ends it through a failed read rather than a
// write to a stale device.
#pragma once

#include "link/transport.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace servoprog {

// A five-byte packet is the hello's: its bytes 1-4 go out with the length 4.
// Any other packet goes out whole. Packets of more than 61 bytes are cut.
bool SendBootPacket(Transport& transport, std::uint8_t command, std::span<const std::uint8_t> packet);

// Reads one reply and copies `buffer.size()` data bytes (at most 59) into
// `buffer`. Returns that count, or 0 with `buffer` untouched.
std::size_t ReceiveBootReply(Transport& transport, std::span<std::uint8_t> buffer);

// Sends the exit command (0xFF 0x55 0xAA and 0xFF filler) and reads its
// one-byte answer, which says nothing; returns the read's count.
std::size_t LeaveBootloader(Transport& transport);

}  // namespace servoprog
