// The virtual servo's bootloader: answers the boot commands of the virtual
// adapter the way the servo's own bootloader does.
//
// Command payloads (command report byte 2 = length, payload from byte 3) and
// the reply data (from reply byte 5, acknowledge 1, error 0):
//   0x80 hello    01 02 03 04          -> the marker ("V"), the three version
//                                         characters, id 1, id 2
//   0x81 session  22 bytes s           -> 22 bytes r; the pad is s XOR r
//   0x82 data     22 bytes XOR the pad -> erase (0x0A e1 e2 ...): 0x55, and
//                                         the whole flash is blank again;
//                                         write (0x3A LL AH AL 00 data...):
//                                         the received data bytes (at most 17)
//                                         programmed at AH AL, and the Intel HEX
//                                         checksum of LL, AH, AL, type and them
//   0x83 exit     FF 55 AA ...         -> one byte 0; the pad is forgotten
// A malformed command or a data packet before the pad exchange is refused
// (acknowledge 0) and noted in violations(). With no servo on the adapter
// (the presence query says so) nothing is acknowledged.
//
// Every change of the state is reported through the change callback after it
// is made: an erase, the bytes a write packet programmed (address and bytes,
// wrapping past 0xFFFF as the packet's address does), or setState().
//
// State file section (beside the servo's, see state_file.h):
//   "bootloader": { "marker": "V", "version": "103", "id": "1A2B",
//                   "flash": [ { "address": 256, "data": "<hex digits>" }, ... ] }
// "flash" lists the programmed bytes as runs of consecutive addresses, each
// inside 0..0xFFFF (a run never wraps).
#pragma once

#include "flash_image.h"

#include "device/reports.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace servoprog {

struct VirtualBootloaderState {
    char marker = 'V';  // anything else makes the host give up at the hello
    std::string version = "103";  // exactly 3 characters
    std::array<std::uint8_t, 2> bootId{0x1A, 0x2B};
    FlashImage flash;

    friend bool operator==(const VirtualBootloaderState&, const VirtualBootloaderState&) = default;
};

struct BootloaderChange {
    enum class Kind {
        Replaced,    // setState(): everything may differ
        Erased,      // the whole flash is blank
        Programmed,  // `bytes` were programmed from `address` on
    };
    Kind kind;
    std::uint16_t address = 0;
    std::span<const std::uint8_t> bytes;  // valid during the call only
};

class VirtualBootloader {
public:
    VirtualBootloader();
    explicit VirtualBootloader(std::uint32_t seed);

    // Asked before every command; without it a servo is always there.
    void setPresence(std::function<bool()> servoPresent) { servoPresent_ = std::move(servoPresent); }
    // Called after every change of the state. It may throw (a change that
    // cannot be kept); the exception leaves answer() and setState().
    void setOnChange(std::function<void(const BootloaderChange&)> onChange) { onChange_ = std::move(onChange); }

    std::optional<Report> answer(const Report& command);

    const VirtualBootloaderState& state() const { return state_; }
    void setState(VirtualBootloaderState state);

    // Data packet number `packet` (0 = the first one after the pad exchange)
    // is carried out but answered with `answer`.
    void overrideAnswer(std::size_t packet, std::uint8_t answer) { overrides_[packet] = answer; }

    std::size_t erases() const { return erases_; }
    const std::vector<std::string>& violations() const { return violations_; }

private:
    Report refuse(const std::string& why);
    Report data(const Report& command);
    void changed(const BootloaderChange& change);

    VirtualBootloaderState state_;
    std::mt19937 random_;
    std::optional<std::array<std::uint8_t, 22>> pad_;
    std::size_t dataPackets_ = 0;
    std::size_t erases_ = 0;
    std::map<std::size_t, std::uint8_t> overrides_;
    std::vector<std::string> violations_;
    std::function<bool()> servoPresent_;
    std::function<void(const BootloaderChange&)> onChange_;
};

// Intel HEX of the programmed bytes: data records of up to 16 bytes over each
// run of consecutive addresses, then the end-of-file record; CR LF endings.
std::string exportIntelHex(const FlashImage& flash);

// Throws StateFileError naming the file and the bad key.
VirtualBootloaderState bootloaderFromJson(const nlohmann::json& document, const std::string& fileName);
// Puts the "bootloader" section into `document`, leaving other keys alone.
// Costs O(programmed bytes): call it when the file is written, not per packet.
void bootloaderToJson(const VirtualBootloaderState& state, nlohmann::json& document);

}  // namespace servoprog
