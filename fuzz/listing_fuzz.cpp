// Decrypted listing text straight into the listing reader, the line readers
// the update uses and the whole-package check.
//
// Input: the plaintext of a package, as the loader hands it to the reader.
#include "fuzz_support.h"

#include "firmware/boot_packets.h"
#include "firmware/firmware_listing.h"
#include "firmware/hex_pair.h"
#include "firmware/package_check.h"

#include <numeric>
#include <optional>
#include <string>
#include <string_view>

using namespace servoprog;
using servoprog::fuzzing::Require;

namespace {

constexpr BootId kServoBootId{0x1A, 0x2B};

// Splitting what the lines joined again with line breaks gives them back.
void CheckSplit(const FirmwareListing& listing) {
    std::string joined;
    for (const std::string& line : listing.lines) {
        Require(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
                "a listing line holds no line break and no NUL");
        joined += line + "\n";
    }
    Require(splitListing(joined).lines == listing.lines, "the lines split again the same");
}

// A listing the check passes is one the update can send whole: every pair
// converts, every record fits a packet and carries its right checksum.
void CheckPassedListing(const FirmwareListing& listing) {
    Require(!listing.lines.empty(), "a passed listing has a header line");
    const HeaderLine header = readHeaderLine(listing.lines[0]);
    Require(header.marked, "a passed header holds \"@\"");
    FillBytes fill(1);
    for (const std::string& line : listing.lines) {
        if (isEraseLine(line)) buildErasePacket(readEraseLine(line), fill);
        if (!isDataRecordLine(line)) continue;
        const std::vector<std::uint8_t> bytes = readRecordBytes(line);
        const std::uint8_t count = bytes[kRecordCount];
        Require(count <= kMaxRecordDataBytes, "a passed record fits a packet");
        const std::size_t checksumAt = recordChecksumIndex(count);
        Require(checksumAt < bytes.size(), "a passed record has its checksum");
        const unsigned sum = std::accumulate(bytes.begin(), bytes.begin() + checksumAt + 1, 0u);
        Require((sum & 0xFF) == 0, "a passed record's checksum is right");
        const WritePacket packet = buildWritePacket(bytes, fill);
        Require(packet.expectedAnswer == bytes[checksumAt], "the update expects the record's checksum");
    }
}

// What the update does with each line, whatever the check said: readers
// either give bytes or throw ConversionError, nothing else.
void ReadLikeTheUpdate(const FirmwareListing& listing) {
    FillBytes fill(2);
    if (!listing.lines.empty()) {
        try {
            readHeaderLine(listing.lines[0]);
        } catch (const ConversionError&) {
        }
    }
    for (const std::string& line : listing.lines) {
        try {
            if (isEraseLine(line)) buildErasePacket(readEraseLine(line), fill);
            if (isDataRecordLine(line)) buildWritePacket(readRecordBytes(line), fill);
        } catch (const ConversionError&) {
        }
    }
}

void CheckFault(const std::optional<PackageFault>& fault, const FirmwareListing& listing) {
    if (!fault) return;
    Require(*fault->what() != '\0', "a fault has a log line");
    Require(fault->line() == 0 || fault->line() < listing.lines.size(), "a fault names a line of the listing");
}

std::optional<PackageFault> faultOf(const ListingCheck& check) {
    if (const auto* fault = std::get_if<PackageFault>(&check)) return *fault;
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FirmwareListing listing = splitListing(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckSplit(listing);
    ReadLikeTheUpdate(listing);

    const std::optional<PackageFault> anyServo = faultOf(checkListing(listing, std::nullopt));
    const std::optional<PackageFault> ourServo = faultOf(checkListing(listing, kServoBootId));
    CheckFault(anyServo, listing);
    CheckFault(ourServo, listing);
    // Naming a servo adds the id comparison and nothing else.
    if (anyServo) Require(ourServo.has_value(), "a listing bad for any servo is bad for ours");
    if (ourServo && ourServo->kind() == ErrorKind::BadLine)
        Require(anyServo && std::string(anyServo->what()) == ourServo->what(), "a bad line is bad whatever the servo");
    if (!anyServo) {
        CheckPassedListing(listing);
        const HeaderLine header = readHeaderLine(listing.lines[0]);
        Require(!faultOf(checkListing(listing, BootId{header.id1, header.id2})),
                "a sound listing passes for the servo its header names");
    }
    return 0;
}
