// The HID controller for virtual devices. Plug and unplug are queued and
// delivered by start() or processPendingEvents(), never in the middle of a
// transfer, the way hot-plug events reach the real controller. A descriptor
// (event_notifier.h) becomes readable while events are queued, so a window
// can watch it like the real backend's monitor.
#pragma once

#include "event_notifier.h"

#include "device/hid_controller.h"

#include <deque>
#include <memory>
#include <string>

namespace servoprog {

class VirtualController final : public HidController {
public:
    VirtualController() = default;
    VirtualController(const VirtualController&) = delete;
    VirtualController& operator=(const VirtualController&) = delete;

    void plug(std::shared_ptr<HidDevice> device);
    void unplug(const std::string& path);

    void start() override;
    int eventFd() const override { return notifier_.fd(); }
    void processPendingEvents() override;
    bool hasPendingEvents() const { return !queue_.empty(); }

private:
    struct Event {
        std::shared_ptr<HidDevice> arriving;  // null for an unplug
        std::string path;
    };

    std::deque<Event> queue_;
    bool started_ = false;
    EventNotifier notifier_;
};

}  // namespace servoprog
