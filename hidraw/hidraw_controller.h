// The real HID controller: hidraw nodes found through libudev, with a udev
// monitor for hot-plug. The monitor's descriptor is eventFd(): a window
// watches it and calls processPendingEvents() when it becomes readable; a
// command-line run needs only start().
//
// Identity comes from udev, so nothing is opened to learn it: vendor and
// product ID from the parent HID device's HID_ID, the product string from
// the USB device's "product" attribute (HID_NAME when there is no USB parent).
#pragma once

#include "device/hid_controller.h"

#include <map>
#include <string>

struct udev;
struct udev_monitor;
struct udev_device;

namespace servoprog {

class HidrawController final : public HidController {
public:
    // With `onlyNode` set, only the hidraw node of that path is reported, so
    // the user can pick one of several adapters. Throws Error (ErrorKind::Device)
    // when udev cannot be reached.
    explicit HidrawController(std::string onlyNode = {});
    ~HidrawController() override;
    HidrawController(const HidrawController&) = delete;
    HidrawController& operator=(const HidrawController&) = delete;

    void start() override;
    int eventFd() const override;
    void processPendingEvents() override;

private:
    void add(udev_device* device);

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    std::string onlyNode_;
    std::map<std::string, std::string> nodes_;  // syspath -> device node
};

}  // namespace servoprog
