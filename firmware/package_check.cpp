#include "package_check.h"

#include "hex_pair.h"

#include <cstdio>
#include <numeric>

namespace servoprog {
namespace {

PackageFault badLine(std::size_t line, const std::string& fault) {
    return {PackageFault::Kind::BadLine, line, "Bad package, line " + std::to_string(line) + ": " + fault};
}

std::string hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%.2X", value & 0xFFu);
    return text;
}

std::optional<std::string> recordFault(std::string_view line) {
    const std::vector<std::uint8_t> bytes = readRecordBytes(line);
    const std::uint8_t count = bytes[kRecordCount];
    if (count > kMaxRecordDataBytes)
        return "the record holds " + std::to_string(count) + " data bytes, at most " +
               std::to_string(kMaxRecordDataBytes) + " fit a packet";
    const std::size_t checksumAt = recordChecksumIndex(count);
    if (bytes.size() <= checksumAt) return "the record ends before its checksum";
    const unsigned sum = std::accumulate(bytes.begin(), bytes.begin() + checksumAt, 0u);
    const std::uint8_t expected = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
    if (bytes[checksumAt] != expected)
        return "the record's checksum is " + hex2(bytes[checksumAt]) + ", its bytes make " + hex2(expected);
    return std::nullopt;
}

std::optional<std::string> lineFault(std::string_view line) {
    try {
        if (isEraseLine(line)) readEraseLine(line);
        if (isDataRecordLine(line)) return recordFault(line);
    } catch (const ConversionError& error) {
        return error.what();
    }
    return std::nullopt;
}

}  // namespace

std::string formatBootId(BootId id) {
    char text[8];
    std::snprintf(text, sizeof text, "%.2X%.2X", id.id1, id.id2);
    return text;
}

std::optional<PackageFault> checkListing(const FirmwareListing& listing, std::optional<BootId> bootId) {
    if (listing.lines.empty()) return badLine(0, "the package holds no header line");
    HeaderLine header;
    try {
        header = readHeaderLine(listing.lines[0]);
    } catch (const ConversionError& error) {
        return badLine(0, error.what());
    }
    if (!header.marked) return badLine(0, "the header line has no \"@\"");
    const BootId made{header.id1, header.id2};
    if (bootId && made != *bootId)
        return PackageFault{PackageFault::Kind::WrongServo, 0,
                            "This package does not fit this servo: it is made for boot id " + formatBootId(made) +
                                ", the servo's bootloader is " + formatBootId(*bootId) + "."};
    for (std::size_t j = 0; j < listing.lines.size(); ++j)
        if (auto fault = lineFault(listing.lines[j])) return badLine(j, *fault);
    return std::nullopt;
}

}  // namespace servoprog
