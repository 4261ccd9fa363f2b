// Everything the update checks in a listing before it sends the bootloader
// anything beyond the hello, so a bad package never half-flashes a servo. A
// listing is checked once, into the typed records the update sends.
#pragma once

#include "firmware_listing.h"

#include "base/error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace servoprog {

// The two boot identity bytes the bootloader gives in its hello answer and a
// package names in its header line.
struct BootId {
    std::uint8_t id1 = 0;
    std::uint8_t id2 = 0;
    friend bool operator==(const BootId&, const BootId&) = default;
};

inline constexpr std::size_t kMaxRecordDataBytes = 17;  // more are cut off on the wire

// The two erase bytes of an erase line (characters 2-3 and 4-5).
struct EraseRecord {
    std::array<std::uint8_t, 2> bytes{};
};

// A data record (type 00) with a right checksum: count LL (at most 17),
// address high, address low, type, the LL data bytes, then the checksum, as
// the line writes them; pairs after the checksum are not kept.
struct DataRecord {
    std::vector<std::uint8_t> bytes;
    std::uint8_t count() const { return bytes.front(); }
    std::uint8_t checksum() const { return bytes.back(); }
};

// One listing line: an erase line, a data record, both (erased first), or
// neither (a line that only counts for the progress).
struct ListingLine {
    std::optional<EraseRecord> erase;
    std::optional<DataRecord> data;
};

struct CheckedListing {
    BootId bootId;                   // the header line's
    std::vector<ListingLine> lines;  // one per listing line, the header first
};

// Why a package is refused, as the Error of its kind: PackageUnreadable (it
// cannot be opened or decrypted), BadLine (a line of the listing is faulty)
// or WrongServo (made for another bootloader). Its message is one complete
// log line.
class PackageFault : public Error {
public:
    PackageFault(ErrorKind kind, std::size_t line, const std::string& message, std::string context = {})
        : Error(kind, message, std::move(context)), line_(line) {}
    // The listing index, the header being line 0; 0 for PackageUnreadable.
    std::size_t line() const { return line_; }

private:
    std::size_t line_;
};

// A sound listing's records, or the first fault.
using ListingCheck = std::variant<CheckedListing, PackageFault>;

// Checks the header line (convertible pairs, "@", and, when `bootId` is given,
// the id bytes), then every line of the erase and data record kinds: every hex
// pair, at most 17 data bytes, a checksum present and right; a listing cut
// by a NUL byte (FirmwareListing::cutAtLine) is bad at the NUL's line. Returns
// the records, or the first fault, header first. Bytes the fault quotes from
// the package are escaped (escapeUnprintable).
ListingCheck checkListing(const FirmwareListing& listing, std::optional<BootId> bootId);

// The WrongServo fault when the listing is made for another bootloader.
std::optional<PackageFault> checkBootId(const CheckedListing& listing, BootId bootId);

// The header's ids as "XXYY", upper-case hex.
std::string formatBootId(BootId id);

}  // namespace servoprog
