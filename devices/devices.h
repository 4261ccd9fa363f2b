// The HID controller a run talks to, chosen once for the window and servoctl
// alike: the virtual adapter with its servo (--emulate[=FILE]) or the
// machine's hidraw devices.
//
// Ownership: Devices owns the clock, the emulator or the hidraw controller;
// everything built on controller() and clock() must go before it.
#pragma once

#include "device/clock.h"
#include "device/hid_controller.h"
#include "emulator/emulator.h"

#include <memory>
#include <optional>
#include <string>

namespace servoprog {

struct DeviceChoice {
    // Set by --emulate; an empty string keeps the virtual servo in memory.
    std::optional<std::string> emulate;
    // The one hidraw node to look at; empty for every adapter present.
    std::string devicePath;
};

class Devices {
public:
    // Throws StateFileError for an emulator state file that is not valid and
    // std::runtime_error when the hidraw backend cannot start.
    explicit Devices(const DeviceChoice& choice);
    ~Devices();
    Devices(const Devices&) = delete;
    Devices& operator=(const Devices&) = delete;

    // Real time for real adapters, whose pauses pace the hardware. The virtual
    // adapter answers at once and needs no pacing: its clock is virtual, so
    // its pauses return at once and only advance what now() reports.
    Clock& clock() { return *clock_; }
    HidController& controller() { return *controller_; }
    // The virtual servo; null for real adapters.
    Emulator* emulator() { return emulator_.get(); }

private:
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<Emulator> emulator_;
    std::unique_ptr<HidController> hidraw_;
    HidController* controller_ = nullptr;
};

}  // namespace servoprog
