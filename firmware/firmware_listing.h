// The decrypted text of a firmware package, as lines, and the readers of its
// three line kinds.
//
// Character positions are 1-based. Line 0 is the header line: "@" anywhere,
// boot id byte 1 at characters 2-3, id byte 2 at characters 4-5. An erase line
// holds "$" anywhere; its erase bytes stand at characters 2-3 and 4-5. A data
// record line holds ":" anywhere and "00" at characters 8-9; its record bytes
// are the pairs from character 2 on (pair k at 2k+2, 2k+3; an odd last
// character is dropped): byte count LL, address high, address low, type, LL
// data bytes, checksum. One line may be of several kinds. Every reader throws
// ConversionError on the first malformed pair it converts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servoprog {

struct FirmwareListing {
    std::vector<std::string> lines;
    // Set when a NUL byte ends the text but something other than NUL bytes
    // follows it: the index of the line the NUL stands in (lines.size() when
    // it starts a line of its own). The text after it is not in `lines`.
    std::optional<std::size_t> cutAtLine;
};

// Splits at CR LF, a lone CR and a lone LF; a break at the very end adds no
// empty line; a NUL byte ends the text (only NUL padding may follow it, see
// cutAtLine).
FirmwareListing splitListing(std::string_view text);

struct HeaderLine {
    std::uint8_t id1 = 0;
    std::uint8_t id2 = 0;
    bool marked = false;  // holds "@"; only a marked line is a header
};

// Converts both pairs before looking for "@", so a malformed pair throws even
// on a line that is no header.
HeaderLine readHeaderLine(std::string_view line);

bool isEraseLine(std::string_view line);
std::array<std::uint8_t, 2> readEraseLine(std::string_view line);

bool isDataRecordLine(std::string_view line);
std::vector<std::uint8_t> readRecordBytes(std::string_view line);

// Offsets into the record bytes.
inline constexpr std::size_t kRecordCount = 0;
inline constexpr std::size_t kRecordDataStart = 4;
inline constexpr std::size_t recordChecksumIndex(std::uint8_t count) { return kRecordDataStart + count; }

}  // namespace servoprog
