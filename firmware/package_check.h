// Everything the update checks in a listing before it sends the bootloader
// anything beyond the hello, so a bad package never half-flashes a servo.
#pragma once

#include "firmware_listing.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace servoprog {

// The two boot identity bytes the bootloader gives in its hello answer and a
// package names in its header line.
struct BootId {
    std::uint8_t id1 = 0;
    std::uint8_t id2 = 0;
    friend bool operator==(const BootId&, const BootId&) = default;
};

inline constexpr std::size_t kMaxRecordDataBytes = 17;  // more are cut off on the wire

struct PackageFault {
    enum class Kind {
        Unreadable,  // the package cannot be opened or decrypted
        BadLine,     // a line of the listing is faulty
        WrongServo,  // made for another bootloader
    };
    Kind kind;
    std::size_t line;     // listing index, the header being line 0; 0 for Unreadable
    std::string message;  // one complete log line
};

// Checks the header line (convertible pairs, "@", and, when `bootId` is given,
// the id bytes), then every line of the erase and data record kinds: every hex
// pair, at most 17 data bytes, a checksum present and right. Returns the first
// fault, header first.
std::optional<PackageFault> checkListing(const FirmwareListing& listing, std::optional<BootId> bootId);

// The header's ids as "XXYY", upper-case hex.
std::string formatBootId(BootId id);

}  // namespace servoprog
