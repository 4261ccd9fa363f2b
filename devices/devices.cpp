/*
 * Builds either the emulator on a manual clock or the hidraw controller on the system clock, and
 * points controller_ at whichever was made.
 */
#include "devices.h"

#include "hidraw/hidraw_controller.h"

namespace servoprog {

Devices::Devices(const DeviceChoice& choice) {
    if (choice.emulate) {
        clock_ = std::make_unique<ManualClock>();
        emulator_ = std::make_unique<Emulator>(*clock_, *choice.emulate);
        // Borrowed: the emulator owns its controller.
        controller_ = &emulator_->controller();
    } else {
        clock_ = std::make_unique<SystemClock>();
        hidraw_ = std::make_unique<HidrawController>(choice.devicePath);
        controller_ = hidraw_.get();
    }
}

Devices::~Devices() = default;

}  // namespace servoprog
