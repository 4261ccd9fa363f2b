// The firmware update: greets the servo's bootloader, reads and checks the
// package, agrees the session pad, sends every erase line and data record as
// a scrambled packet, checks each one-byte answer, and tells the bootloader to
// leave. It reports its fixed lines through the message log and how far it is
// through the progress port (update_progress.h).
#pragma once

#include "boot_packets.h"
#include "package_check.h"
#include "update_progress.h"

#include "link/ports.h"
#include "link/update_link.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace servoprog {

// A package's bytes read already, as a browser hands a chosen file over;
// `name` stands where a package file's path would in what a fault says.
struct PackageBytes {
    std::vector<std::uint8_t> bytes;
    std::string name;
};

// What to flash: a package file or its bytes, which the update reads and
// checks against the bootloader it greeted, or records checked already
// (servoctl checks the package before it touches the servo), which the
// update matches against the bootloader's id only.
using PackageChoice = std::variant<std::filesystem::path, PackageBytes, CheckedListing>;

// What the update needs of the window (or of servoctl) beyond the log and
// the poll timer.
class UpdateHost {
public:
    virtual ~UpdateHost() = default;

    // The package to flash, or nothing when the user cancels. Adapter arrival
    // and unplug may be handled while the choice is open.
    virtual std::optional<PackageChoice> choosePackage() = 0;
    // Called after every listing line, once its progress is told; the
    // window answers the desktop here.
    virtual void betweenPackets() {}
};

enum class UpdateOutcome {
    Done,          // "Success Update!"; the servo counts as new to the poll
    Busy,          // an update was already running: nothing done
    NotConnected,  // no link, no family, or the poll is busy: "Error :Please check connect of module!"
    NoBootloader,  // no good hello answer: "Boot Version:ERROR!"
    Cancelled,     // no package chosen: "Error Update,please check connect."
    BadPackage,    // unreadable, or a faulty listing: the fault's line
    WrongServo,    // made for another bootloader: the fault's line
    LinkLost,      // the pad exchange failed: "Error Update-01 please check connect."
    EraseFailed,   // "Error Update-02 Erase error.", "Error Update,please check connect."
    WriteFailed,   // "Error Update-02 Write error.", "-->0x3e at 5 line", "Error Update,please check connect."
};

struct UpdateResult {
    UpdateOutcome outcome = UpdateOutcome::Done;
    // BadPackage and WrongServo: why the package was refused.
    std::optional<PackageFault> fault;
    // EraseFailed and WriteFailed: the listing line (the header is line 0)
    // and the bootloader's answer (0 when none came).
    std::size_t line = 0;
    std::uint8_t answer = 0;
};

// The lines the log shows when an update ends this way, in order.
std::vector<std::string> closingLines(const UpdateResult& result);

class FirmwareUpdate {
public:
    // `packageKey` is 16, 24 or 32 bytes. Tests that need the pad and fill
    // bytes to repeat give a seeded `fill`.
    FirmwareUpdate(UpdateLink link, MessageLog& log, PollTimer& timer, UpdateHost& host, ProgressPort& progress,
                   std::vector<std::uint8_t> packageKey, FillBytes fill = FillBytes());

    void setPackageKey(std::vector<std::uint8_t> packageKey) { packageKey_ = std::move(packageKey); }

    // The update command; a call while an update runs does nothing (Busy).
    UpdateResult run();
    // From the start of run() to its end, however it ends (an exception
    // included): the window stays open and refuses a second update meanwhile.
    bool running() const { return running_; }

    // What the last update agreed; kept until the next one.
    const SessionPad& sessionPad() const { return pad_; }

private:
    UpdateResult update();
    // Ends the progress, leaves the bootloader, sets the poll going again
    // where the outcome allows it, and logs the closing lines.
    void finish(const UpdateResult& result);
    bool greet();
    ListingCheck checkPackage(PackageChoice choice) const;
    bool exchangePad();
    UpdateResult sendLine(const ListingLine& line, std::size_t index);
    std::optional<std::uint8_t> sendData(PacketBuffer packet);

    UpdateLink link_;
    MessageLog& log_;
    PollTimer& timer_;
    UpdateHost& host_;
    ProgressPort& progress_;
    int percent_ = 0;  // of the last Sending event this run
    std::vector<std::uint8_t> packageKey_;
    FillBytes fill_;
    SessionPad pad_{};
    BootId bootId_{};
    bool running_ = false;
};

}  // namespace servoprog
