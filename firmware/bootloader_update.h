// The firmware update: greets the servo's bootloader, reads and checks the
// package, agrees the session pad, sends every erase line and data record as
// a scrambled packet, checks each one-byte answer, and tells the bootloader to
// leave. It reports through its host the way the window's log shows it: fixed
// lines, and a last line that is the progress in percent.
#pragma once

#include "boot_packets.h"
#include "package_check.h"

#include "link/transport.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace servoprog {

// What the update needs of the window (or of servoctl).
class UpdateHost {
public:
    virtual ~UpdateHost() = default;

    virtual void appendLog(const std::string& line) = 0;
    virtual void deleteLastLog() = 0;
    virtual void repaintLog() = 0;
    virtual void startPollTimer() = 0;
    virtual void stopPollTimer() = 0;
    // The package to flash, or nothing when the user cancels. Adapter arrival
    // and unplug may be handled while the choice is open.
    virtual std::optional<std::filesystem::path> choosePackage() = 0;
    // Called after every listing line; the window answers the desktop here.
    virtual void betweenPackets() {}
    // Shows that `percent` of the listing is sent: by default the log's last
    // line becomes "<percent>%".
    virtual void showProgress(int percent);
};

class BootloaderUpdate {
public:
    // `packageKey` is 16, 24 or 32 bytes.
    BootloaderUpdate(Transport& transport, UpdateHost& host, std::vector<std::uint8_t> packageKey);
    // For tests that need the pad and fill bytes to repeat.
    BootloaderUpdate(Transport& transport, UpdateHost& host, std::vector<std::uint8_t> packageKey, FillBytes fill);

    void setPackageKey(std::vector<std::uint8_t> packageKey) { packageKey_ = std::move(packageKey); }

    // The update command; a call while an update runs does nothing.
    void imgUPFClick();

    // What the last update agreed and was told; kept until the next one.
    const SessionPad& sessionPad() const { return pad_; }
    BootId bootId() const { return bootId_; }

private:
    bool greet();
    std::optional<FirmwareListing> loadCheckedListing(const std::filesystem::path& package);
    bool agreePad();
    bool sendLine(const std::string& line, std::size_t index);
    std::optional<std::uint8_t> sendData(PacketBuffer packet);
    void refuse(const std::string& line);
    void errorExit();
    void succeed();

    Transport& transport_;
    UpdateHost& host_;
    std::vector<std::uint8_t> packageKey_;
    FillBytes fill_;
    SessionPad pad_{};
    BootId bootId_{};
    bool running_ = false;
};

}  // namespace servoprog
