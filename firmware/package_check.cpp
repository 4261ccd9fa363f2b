/*
 * Turns a split listing into typed records or the first PackageFault. checkListing reads the
 * header line, compares its id when one is given, then sends every line through checkLine and
 * checkRecord, and applies the NUL cut. Each fault message carries its listing index and escaped
 * package text. formatBootId and checkBootId are also used when an already checked listing meets
 * the bootloader.
 */
#include "package_check.h"

#include "hex_pair.h"

#include "base/printable.h"

#include <cstdio>
#include <numeric>

namespace servoprog {
namespace {

// The fault may quote the package's own bytes, which must not reach a log
// line or a terminal as control characters.
PackageFault badLine(std::size_t line, const std::string& fault) {
    return PackageFault(ErrorKind::BadLine, line,
                        "Bad package, line " + std::to_string(line) + ": " + escapeUnprintable(fault));
}

// The fault names the NUL's line, which can be lines.size() when the NUL starts a line of its own.
PackageFault cutListing(std::size_t line) {
    return badLine(line, "a NUL byte ends the listing, but more than NUL padding follows it");
}

PackageFault wrongServo(BootId made, BootId servo) {
    return PackageFault(ErrorKind::WrongServo, 0,
                        "This package does not fit this servo: it is made for boot id " + formatBootId(made) +
                            ", the servo's bootloader is " + formatBootId(servo) + ".");
}

// Upper-case hex of the low byte: 0x3e gives "0x3E".
std::string hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%.2X", value & 0xFFu);
    return text;
}

// A line's record, or what is wrong with it.
using RecordCheck = std::variant<DataRecord, std::string>;

// Reached only for lines that pass isDataRecordLine, which are at least 9 characters long, so
// bytes holds at least 4 pairs and bytes[0] exists.
RecordCheck checkRecord(std::string_view line) {
    std::vector<std::uint8_t> bytes = readRecordBytes(line);
    const std::uint8_t count = bytes[kRecordCount];
    if (count > kMaxRecordDataBytes)
        return "the record holds " + std::to_string(count) + " data bytes, at most " +
               std::to_string(kMaxRecordDataBytes) + " fit a packet";
    const std::size_t checksumAt = recordChecksumIndex(count);
    // With count 2 the checksum stands at index 6, so at least 7 bytes are needed.
    if (bytes.size() <= checksumAt) return std::string("the record ends before its checksum");
    const unsigned sum = std::accumulate(bytes.begin(), bytes.begin() + checksumAt, 0u);
    // Bytes 02 00 10 00 AA BB add up to 0x177; its low byte is 0x77, so the expected checksum is
    // 0x100 - 0x77 = 0x89. A low byte of 0 gives 0x100, which the cast makes 0.
    const std::uint8_t expected = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
    if (bytes[checksumAt] != expected)
        return "the record's checksum is " + hex2(bytes[checksumAt]) + ", its bytes make " + hex2(expected);
    // Pairs after the checksum are dropped, so checksum() is the last byte.
    bytes.resize(checksumAt + 1);
    return DataRecord{std::move(bytes)};
}

// The line's records, or what is wrong with it.
std::variant<ListingLine, std::string> checkLine(std::string_view line) {
    // A line of both kinds gets its erase read first, so a bad erase pair is reported before the
    // record is looked at.
    ListingLine checked;
    try {
        if (isEraseLine(line)) checked.erase = EraseRecord{readEraseLine(line)};
        if (isDataRecordLine(line)) {
            RecordCheck record = checkRecord(line);
            if (auto* fault = std::get_if<std::string>(&record)) return std::move(*fault);
            checked.data = std::move(std::get<DataRecord>(record));
        }
    } catch (const ConversionError& error) {
        // The conversion error's own text becomes the fault, naming the characters it read.
        return std::string(error.what());
    }
    return checked;
}

}  // namespace

std::string formatBootId(BootId id) {
    char text[8];
    std::snprintf(text, sizeof text, "%.2X%.2X", id.id1, id.id2);
    return text;
}

std::optional<PackageFault> checkBootId(const CheckedListing& listing, BootId bootId) {
    if (listing.bootId != bootId) return wrongServo(listing.bootId, bootId);
    return std::nullopt;
}

ListingCheck checkListing(const FirmwareListing& listing, std::optional<BootId> bootId) {
    // Sending only the part before the NUL would leave the servo erased and
    // half programmed.
    if (listing.cutAtLine == 0) return cutListing(0);
    // The cut check above comes first, so a NUL at the very start is reported as a cut rather than
    // an empty package.
    if (listing.lines.empty()) return badLine(0, "the package holds no header line");
    HeaderLine header;
    try {
        header = readHeaderLine(listing.lines[0]);
    } catch (const ConversionError& error) {
        return badLine(0, error.what());
    }
    if (!header.marked) return badLine(0, "the header line has no \"@\"");
    CheckedListing checked{{header.id1, header.id2}, {}};
    // With no bootId given, the id is not compared here; the update compares it later with
    // checkBootId.
    if (bootId)
        if (std::optional<PackageFault> fault = checkBootId(checked, *bootId)) return std::move(*fault);
    checked.lines.reserve(listing.lines.size());
    // The header line goes through checkLine too, so any "$", or ":" with "00", in it is read as
    // records as well.
    for (std::size_t j = 0; j < listing.lines.size(); ++j) {
        auto line = checkLine(listing.lines[j]);
        // A bad line at the NUL's index is reported as bad, not as cut.
        if (auto* fault = std::get_if<std::string>(&line)) return badLine(j, *fault);
        // The cut line's records are never kept, since the fault ends the check.
        if (listing.cutAtLine == j) return cutListing(j);
        checked.lines.push_back(std::move(std::get<ListingLine>(line)));
    }
    // Reached when the NUL starts a line of its own (cutAtLine equals lines.size()), which the
    // loop never meets.
    if (listing.cutAtLine) return cutListing(*listing.cutAtLine);
    return checked;
}

}  // namespace servoprog
