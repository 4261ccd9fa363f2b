// One virtual adapter with its servo, plugged into a virtual controller, with
// its state optionally kept in a file: loaded at construction (a missing file
// is created with the defaults) and saved after every change.
//
// The bootloader keeps its own section of the same file: document() is the
// whole parsed file, and save() writes it back with both sections refreshed.
#pragma once

#include "state_file.h"
#include "virtual_adapter.h"
#include "virtual_bootloader.h"
#include "virtual_controller.h"
#include "virtual_servo.h"

#include <memory>
#include <optional>
#include <string>

namespace servoprog {

class Emulator {
public:
    // Throws StateFileError for a state file that exists but is not valid.
    explicit Emulator(Clock& clock, std::optional<std::string> stateFile = std::nullopt);

    VirtualController& controller() { return controller_; }
    VirtualServo& servo() { return servo_; }
    VirtualBootloader& bootloader() { return bootloader_; }
    VirtualAdapter& adapter() { return *adapter_; }
    const std::shared_ptr<VirtualAdapter>& adapterDevice() const { return adapter_; }

    nlohmann::json& document() { return document_; }
    const std::optional<std::string>& stateFile() const { return stateFile_; }
    // Writes the state file (nothing without one); throws StateFileError.
    void save();

private:
    std::optional<std::string> stateFile_;
    nlohmann::json document_ = nlohmann::json::object();
    VirtualServo servo_;
    VirtualBootloader bootloader_;
    VirtualController controller_;
    std::shared_ptr<VirtualAdapter> adapter_;
};

}  // namespace servoprog
