// The byte script the link harness plays: what the user does, and what the
// adapter does with every report the Programmer and the update write and read.
// The seed maker writes scripts in the same words.
//
// A script is a sequence of steps, each an action byte (value % kActions);
// kUpdate is followed by a package byte. While an action runs, every report
// written takes one write byte, and every read takes one reply byte followed
// by what its kind needs. Past the end of the script every write goes out and
// every read times out; the harness stops at the end of the action.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace servoprog::fuzzing::link_script {

enum Action : std::uint8_t {
    kTick,         // one poll tick, when the poll timer runs
    kRead,         // the Read button
    kWrite,        // the Write button
    kUpdate,       // the UPF button; a package byte follows
    kReplug,       // the claimed adapter is unplugged (if it is there) and a fresh one plugged in
    kOtherAdapter, // a second adapter is plugged in, or unplugged when it is there
    kActions
};

// Package byte: value % kPackages is what the dialog gives; with
// kUnplugInDialog set the adapter is unplugged while the dialog is open.
enum Package : std::uint8_t {
    kSmallPackage,     // header, one erase line, one record
    kLongPackage,      // header, erase, records up to 17 data bytes, other record types, a comment
    kOtherServo,       // made for boot id 7F01 rather than 1A2B
    kBadRecord,        // a record with a wrong checksum: refused before anything is erased
    kNotAPackage,      // does not decrypt
    kCancelled,        // the user closes the dialog
    kPackages
};
inline constexpr std::uint8_t kUnplugInDialog = 0x80;

// Write byte: value % kWriteOutcomes.
enum WriteOutcome : std::uint8_t {
    kWritten,
    kWriteFails,     // an I/O error
    kNoPermission,   // the node may not be opened
    kUnplugOnWrite,  // the adapter is gone
    kWriteOutcomes
};

// Reply byte: value % kReplies, then what the kind needs.
enum Reply : std::uint8_t {
    kNoReply,     // the read times out
    kShortReply,  // fewer than 64 bytes arrive: a failed read
    kUnplugged,   // the adapter is gone
    kAccepted,    // a count byte n (n % 60), then n data bytes from reply byte 5; acknowledge 1, error 0
    kFramed,      // acknowledge byte, error byte, count byte n (n % 60), then n data bytes
    kRaw,         // all 64 bytes of the reply
    kReplies
};
inline constexpr std::uint8_t kMaxReplyData = 59;

// What the dialog hands over for each package choice.
struct PackageContent {
    std::optional<std::string> listing;  // nothing: the dialog is cancelled
    bool sealed = true;                   // false: the listing's bytes are the file as they are
    std::array<std::uint8_t, 2> bootId{};  // the servo it is made for
    bool sound = false;                    // passes the whole-package check
    std::vector<std::uint8_t> answers;     // the right answer to each data packet, in order
};

// One Intel HEX line ":LLAAAATT<data>CC" with its right checksum.
inline std::string RecordLine(std::uint16_t address, std::uint8_t type, const std::vector<std::uint8_t>& data,
                              std::uint8_t* checksum = nullptr) {
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
                                       static_cast<std::uint8_t>(address), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.push_back(static_cast<std::uint8_t>(0x100 - (std::accumulate(bytes.begin(), bytes.end(), 0u) & 0xFF)));
    if (checksum) *checksum = bytes.back();
    std::string line = ":";
    for (std::uint8_t b : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", b);
        line += pair;
    }
    return line;
}

inline PackageContent Contents(Package package) {
    constexpr std::array<std::uint8_t, 2> kOurServo{0x1A, 0x2B};
    constexpr std::uint8_t kEraseAnswer = 0x55;
    PackageContent content{std::string(), true, kOurServo, true, {}};
    std::uint8_t checksum = 0;
    const auto record = [&](std::uint16_t address, const std::vector<std::uint8_t>& data) {
        const std::string line = RecordLine(address, 0x00, data, &checksum) + "\r\n";
        content.answers.push_back(checksum);
        return line;
    };
    switch (package) {
    case kSmallPackage:
        content.listing = "@1A2B\r\n$0000\r\n";
        content.answers.push_back(kEraseAnswer);
        *content.listing += record(0x0010, {0xAA, 0x55});
        break;
    case kLongPackage:
        content.listing = "@1A2B\r\n$0000\r\n";
        content.answers.push_back(kEraseAnswer);
        *content.listing += RecordLine(0x0000, 0x04, {0x00, 0x00}) + "\r\n";
        *content.listing += record(0x0100, {0x21, 0x46, 0x01, 0x36, 0x01, 0x21, 0x47, 0x01, 0x36, 0x00, 0x7E, 0xFE,
                                            0x09, 0xD2, 0x19, 0x01, 0x40});
        *content.listing += "; the vectors\n";
        *content.listing += record(0x0000, {0x02, 0x01, 0x00});
        *content.listing += record(0xFFFF, {0x5A});
        *content.listing += RecordLine(0x0000, 0x01, {}) + "\r\n";
        break;
    case kOtherServo:
        content.listing = "@7F01\r\n$0000\r\n";
        content.bootId = {0x7F, 0x01};
        content.answers.push_back(kEraseAnswer);
        *content.listing += record(0x0200, {0x01});
        break;
    case kBadRecord:
        content.listing = "@1A2B\r\n$0000\r\n:02001000AA5500\r\n";
        content.sound = false;
        break;
    case kNotAPackage:
        content.listing = "@1A2B\r\n$0000\r\n";
        content.sealed = false;
        content.sound = false;
        break;
    default:
        content.listing.reset();
        content.sound = false;
        break;
    }
    return content;
}

// Writes scripts for the seed corpus.
class ScriptBuilder {
public:
    ScriptBuilder& action(Action a) { return put(a); }
    ScriptBuilder& update(Package p) { return put(kUpdate).put(p); }
    ScriptBuilder& written() { return put(kWritten); }
    // One exchange: the report goes out and this data comes back accepted.
    ScriptBuilder& answered(std::span<const std::uint8_t> data) {
        written().put(kAccepted).put(static_cast<std::uint8_t>(data.size()));
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return *this;
    }
    ScriptBuilder& answered(std::initializer_list<std::uint8_t> data) { return answered(std::span(data.begin(), data.size())); }
    ScriptBuilder& put(std::uint8_t byte) {
        bytes_.push_back(byte);
        return *this;
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace servoprog::fuzzing::link_script
