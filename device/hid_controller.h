// Finds HID devices, reports their arrival and unplug, and hands out claims.
//
// The bookkeeping (which devices are known, which are claimed) lives here
// once; a backend only feeds arrivals and removals in. Devices are shared
// pointers: a claimed device that is unplugged stays a valid object (its
// transfers fail) until its holder lets go of it.
#pragma once

#include "hid_device.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace servoprog {

class HidController {
public:
    using DeviceEvent = std::function<void(const std::shared_ptr<HidDevice>&)>;

    virtual ~HidController() = default;

    // Wraps every device as it arrives (a tracing decorator, for one); the
    // wrapper is what handlers, claims and devices() see.
    using Decorator = std::function<std::shared_ptr<HidDevice>(std::shared_ptr<HidDevice>)>;
    void setDecorator(Decorator decorator) { decorator_ = std::move(decorator); }

    void setOnArrival(DeviceEvent handler) { onArrival_ = std::move(handler); }
    void setOnDeviceUnplug(DeviceEvent handler) { onUnplug_ = std::move(handler); }

    // First enumeration: an arrival for every device present. Later arrivals
    // and unplugs come from processPendingEvents().
    virtual void start() = 0;
    // A descriptor that becomes readable when hot-plug events are pending;
    // -1 when the backend delivers its events synchronously.
    virtual int eventFd() const { return -1; }
    virtual void processPendingEvents() {}

    // Claims the first known, unclaimed device with these IDs; null if none.
    std::shared_ptr<HidDevice> CheckOutByID(std::uint16_t vendorId, std::uint16_t productId);
    // Gives a claimed device back; a device that is gone is simply dropped.
    void release(const std::shared_ptr<HidDevice>& device);

    std::vector<std::shared_ptr<HidDevice>> devices() const;
    bool isClaimed(const HidDevice& device) const;

protected:
    // Backends call these; each raises the matching event.
    void deviceArrived(std::shared_ptr<HidDevice> device);
    void deviceRemoved(const std::string& path);

private:
    struct Entry {
        std::shared_ptr<HidDevice> device;
        bool claimed = false;
    };
    std::vector<Entry> entries_;
    Decorator decorator_;
    DeviceEvent onArrival_;
    DeviceEvent onUnplug_;
};

}  // namespace servoprog
