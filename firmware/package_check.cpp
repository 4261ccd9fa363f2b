#include "package_check.h"

#include "hex_pair.h"

#include <cstdio>
#include <numeric>

namespace servoprog {
namespace {

PackageFault BadLine(std::size_t line, const std::string& fault) {
    return {PackageFault::Kind::BadLine, line, "Bad package, line " + std::to_string(line) + ": " + fault};
}

std::string Hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%.2X", value & 0xFFu);
    return text;
}

std::optional<std::string> RecordFault(std::string_view line) {
    const std::vector<std::uint8_t> bytes = ReadRecordBytes(line);
    const std::uint8_t count = bytes[kRecordCount];
    if (count > kMaxRecordDataBytes)
        return "the record holds " + std::to_string(count) + " data bytes, at most " +
               std::to_string(kMaxRecordDataBytes) + " fit a packet";
    const std::size_t checksumAt = RecordChecksumIndex(count);
    if (bytes.size() <= checksumAt) return "the record ends before its checksum";
    const unsigned sum = std::accumulate(bytes.begin(), bytes.begin() + checksumAt, 0u);
    const std::uint8_t expected = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
    if (bytes[checksumAt] != expected)
        return "the record's checksum is " + Hex2(bytes[checksumAt]) + ", its bytes make " + Hex2(expected);
    return std::nullopt;
}

std::optional<std::string> LineFault(std::string_view line) {
    try {
        if (IsEraseLine(line)) ReadEraseLine(line);
        if (IsDataRecordLine(line)) return RecordFault(line);
    } catch (const ConversionError& error) {
        return error.what();
    }
    return std::nullopt;
}

}  // namespace

std::string FormatBootId(BootId id) {
    char text[8];
    std::snprintf(text, sizeof text, "%.2X%.2X", id.id1, id.id2);
    return text;
}

std::optional<PackageFault> CheckListing(const FirmwareListing& listing, std::optional<BootId> bootId) {
    if (listing.lines.empty()) return BadLine(0, "the package holds no header line");
    HeaderLine header;
    try {
        header = ReadHeaderLine(listing.lines[0]);
    } catch (const ConversionError& error) {
        return BadLine(0, error.what());
    }
    if (!header.marked) return BadLine(0, "the header line has no \"@\"");
    const BootId made{header.id1, header.id2};
    if (bootId && made != *bootId)
        return PackageFault{PackageFault::Kind::WrongServo, 0,
                            "This package does not fit this servo: it is made for boot id " + FormatBootId(made) +
                                ", the servo's bootloader is " + FormatBootId(*bootId) + "."};
    for (std::size_t j = 0; j < listing.lines.size(); ++j)
        if (auto fault = LineFault(listing.lines[j])) return BadLine(j, *fault);
    return std::nullopt;
}

}  // namespace servoprog
