// The command reports the host sends, one builder per kind. A builder writes
// the bytes its kind defines and nothing else: whatever else the buffer held
// stays. In the Transport's shared command buffer that is the tail of the
// previous command, and the adapter has always been sent those tails, so they
// are part of the traffic and must stay as they are.
#pragma once

#include "device/reports.h"

#include <cstdint>
#include <span>

namespace servoprog {

// Memory chunk (CMD_IDENTIFY, CMD_READ_MEMORY, CMD_WRITE_MEMORY): byte 0 = 4,
// byte 1 = command, bytes 2-3 = address (big-endian), byte 4 = length (1 to
// 59). A write's `data` (`length` bytes) goes to bytes 5 to 4 + length; a
// read passes no data. Bytes after the data (a read: bytes 5-63) are not
// written.
void frameMemoryChunk(Report& buffer, std::uint8_t command, std::uint16_t address, std::uint8_t length,
                      const std::uint8_t* data = nullptr);

// Boot command (CMD_BOOT_*): byte 0 = 4, byte 1 = command, byte 2 = payload
// length, payload from byte 3; a payload of more than 61 bytes is cut to its
// first 61. Bytes after the payload are not written.
void frameBootCommand(Report& buffer, std::uint8_t command, std::span<const std::uint8_t> payload);

// The presence poll's identity query, a report of its own so that the shared
// buffer's tail is neither sent with it nor changed by it: byte 0 = 4,
// byte 1 = CMD_IDENTIFY, byte 4 = 4 (the identity's size), every other byte 0
// (the address 0 among them).
Report identityQuery();

}  // namespace servoprog
