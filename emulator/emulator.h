// One virtual adapter with its servo and bootloader, plugged into a virtual
// controller, with their state optionally kept in a file (state_file.h and
// the bootloader's section, virtual_bootloader.h) that other processes may
// share. A missing file is created with the defaults at construction.
//
// What is saved: never the whole state this process holds, only what it
// changed since its last save (memory bytes written, the presence flag, the
// flash erased and the bytes programmed since, or a whole section replaced
// by setState()), applied under the file's lock to the document on disk at
// that moment. Another process's changes in between are kept and become this
// process's view too. A change that cannot be saved (a read-only file, a full
// disk) is undone here as well and throws StateFileError naming the file,
// out of the exchange or setter that made it.
//
// When it is saved: at most once per host command, and never when nothing
// changed (read, info and the poll write nothing).
//   - A memory write that reaches the last memory byte is saved at once: the
//     Write command sends the image in ascending chunks, so a Write is saved
//     at its last chunk, before its reply is read.
//   - An erase is saved at once; the bytes programmed after it are saved
//     before the next command that is not a data packet (the exit that ends
//     an update, good or bad). A run killed in between leaves the erased
//     state of the last save, as a servo cut off mid-update would be.
//   - Any other change still pending (a memory write that stopped short) is
//     saved before the next command that does not carry it on, by flush(),
//     or at destruction.
//   - setState() and setServoPresent() are saved at once.
// Before each command the file is checked (one stat()) and read again if
// another process replaced it, so a long-lived window answers what a
// servoctl run wrote.
#pragma once

#include "state_file.h"
#include "virtual_adapter.h"
#include "virtual_bootloader.h"
#include "virtual_controller.h"
#include "virtual_servo.h"

#include <bitset>
#include <memory>
#include <optional>
#include <string>

namespace servoprog {

class Emulator {
public:
    // Throws StateFileError for a state file that exists but is not valid,
    // or cannot be created.
    explicit Emulator(Clock& clock, std::optional<std::string> stateFile = std::nullopt);
    // Saves what is still pending; a failure there goes unreported (call
    // flush() first to see it).
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    VirtualController& controller() { return controller_; }
    VirtualServo& servo() { return servo_; }
    VirtualBootloader& bootloader() { return bootloader_; }
    VirtualAdapter& adapter() { return *adapter_; }
    const std::shared_ptr<VirtualAdapter>& adapterDevice() const { return adapter_; }

    // The state file's name; nothing when the state lives in memory only.
    std::optional<std::string> stateFile() const;
    // Saves the changes not yet in the file; throws StateFileError.
    void flush();

private:
    // What this process changed since it last saved.
    struct Pending {
        bool servoReplaced = false;
        bool presence = false;
        std::bitset<kImageSize> memory;
        bool bootloaderReplaced = false;
        bool erased = false;
        FlashImage programmed;  // after the erase, when there was one
        std::optional<unsigned> memoryWriteEnd;  // where the last memory write stopped

        bool servo() const { return servoReplaced || presence || memory.any(); }
        bool bootloader() const { return bootloaderReplaced || erased || !programmed.empty(); }
        bool any() const { return servo() || bootloader(); }
    };

    void beforeCommand(const Report& command);
    void servoChanged(const ServoChange& change);
    void bootloaderChanged(const BootloaderChange& change);
    // Refuses the first change after a save when the file may not be written.
    void admitChange();
    // Puts the pending changes into `document`, a state file's content.
    void applyPending(nlohmann::json& document) const;
    // Makes `document` what the servo and bootloader hold, without
    // reporting it as a change.
    void adopt(const nlohmann::json& document);
    // Takes up the file as it is on disk with the pending changes over it.
    void reload();
    // Drops the pending changes and goes back to the file's state, then
    // throws `error`.
    [[noreturn]] void undo(const StateFileError& error);

    std::optional<StateFile> file_;
    Pending pending_;
    bool adopting_ = false;
    VirtualServo servo_;
    VirtualBootloader bootloader_;
    VirtualController controller_;
    std::shared_ptr<VirtualAdapter> adapter_;
};

}  // namespace servoprog
