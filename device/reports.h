// The 64-byte reports exchanged with the adapter.
//
// Command report (host to adapter), always 64 bytes written:
//   byte 0      report ID, always 4
//   byte 1      command (CMD_*)
//   bytes 2-3   memory commands: servo address, big-endian (high byte first)
//   byte 4      memory commands: data length of this chunk, 1..59
//   bytes 5-63  CMD_WRITE_MEMORY: the chunk's bytes in 5..4+length
// Boot commands put a length at byte 2 and their payload from byte 3 on.
// Bytes after a payload are never cleared: they keep what the previous
// command left in the shared command buffer.
//
// Reply report (adapter to host), always 64 bytes read:
//   byte 0      report ID, not examined
//   byte 1      acknowledge: 0 refused, anything else accepted
//   byte 2      error: 0 none
//   bytes 3-4   not examined
//   bytes 5-63  data: memory bytes, the identity reply, or boot reply data
//
// Identity reply data (reply bytes 5-8): code, version high, middle, low.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace servoprog {

inline constexpr std::size_t kReportSize = 64;
using Report = std::array<std::uint8_t, kReportSize>;

inline constexpr std::uint8_t kCommandReportId = 4;

// Command bytes (byte 1 of a command report).
inline constexpr std::uint8_t CMD_IDENTIFY = 0x8A;
inline constexpr std::uint8_t CMD_READ_MEMORY = 0xCD;
inline constexpr std::uint8_t CMD_WRITE_MEMORY = 0xCB;
inline constexpr std::uint8_t CMD_BOOT_HELLO = 0x80;
inline constexpr std::uint8_t CMD_BOOT_SESSION = 0x81;
inline constexpr std::uint8_t CMD_BOOT_DATA = 0x82;
inline constexpr std::uint8_t CMD_BOOT_EXIT = 0x83;

// Offsets in a command report.
struct CommandReport {
    static constexpr std::size_t kReportId = 0;
    static constexpr std::size_t kCommand = 1;
    static constexpr std::size_t kAddressHigh = 2;
    static constexpr std::size_t kAddressLow = 3;
    static constexpr std::size_t kLength = 4;
    static constexpr std::size_t kData = 5;
    // Boot commands: length at byte 2, payload from byte 3.
    static constexpr std::size_t kBootLength = 2;
    static constexpr std::size_t kBootPayload = 3;
    // Most data bytes one memory chunk carries (bytes 5..63).
    static constexpr std::size_t kMaxChunk = kReportSize - kData;
};

// Offsets in a reply report.
struct ReplyReport {
    static constexpr std::size_t kReportId = 0;
    static constexpr std::size_t kAcknowledge = 1;
    static constexpr std::size_t kError = 2;
    static constexpr std::size_t kData = 5;
};

// The identity reply's four data bytes, as they stand from reply byte 5.
struct IdentityReply {
    static constexpr std::size_t kSize = 4;
    std::uint8_t code = 0;
    std::uint8_t versionHigh = 0;
    std::uint8_t versionMiddle = 0;
    std::uint8_t versionLow = 0;

    static IdentityReply fromBytes(const std::uint8_t* data) {
        return {data[0], data[1], data[2], data[3]};
    }
};

// Identity codes and the version middle byte that families A and C carry.
inline constexpr std::uint8_t kIdentityFamilyA = 3;
inline constexpr std::uint8_t kIdentityFamilyB = 4;
inline constexpr std::uint8_t kIdentityFamilyC = 2;
inline constexpr std::uint8_t kVersionMiddleAC = 0x0A;

// The whole parameter memory moves in one transfer from address 0.
inline constexpr std::uint16_t kImageAddress = 0;
inline constexpr std::uint16_t kImageSize = 95;

// Adapter identity.
inline constexpr std::uint16_t kAdapterVendorId = 0x0471;
inline constexpr std::uint16_t kAdapterProductId = 0x13AA;

}  // namespace servoprog
