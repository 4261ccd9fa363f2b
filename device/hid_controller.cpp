/*
 * Keeps a list of arrived HID devices, each with a claimed flag. CheckOutByID hands out the first
 * unclaimed device matching the vendor and product ids and marks it claimed, and release clears
 * the flag. deviceArrived may first wrap the device through the decorator, then stores it and
 * notifies the arrival callback. deviceRemoved drops the entry with the matching path and notifies
 * the unplug callback.
 */
#include "hid_controller.h"

#include <algorithm>

namespace servoprog {

const char* describe(DeviceError error) {
    switch (error) {
    case DeviceError::None: return "no error";
    case DeviceError::PermissionDenied: return "permission denied";
    case DeviceError::OpenFailed: return "the device could not be opened";
    case DeviceError::Io: return "input/output error";
    case DeviceError::Timeout: return "no reply in time";
    case DeviceError::ShortReport: return "a reply shorter than 64 bytes";
    }
    // Reached only for values that match none of the listed enumerators.
    return "unknown error";
}

std::string permissionHint(const std::string& node) {
    return "No permission to open " + node +
           ". Install the udev rule so the adapter can be used without root: install the servoprog "
           "package (it brings 70-servoprog.rules to /usr/lib/udev/rules.d/), run "
           "sudo udevadm control --reload && sudo udevadm trigger, then plug the adapter in again";
}

// Returns nullptr when every matching device is already claimed or none is present. A device
// cannot be checked out twice until it is released.
std::shared_ptr<HidDevice> HidController::CheckOutByID(std::uint16_t vendorId, std::uint16_t productId) {
    for (auto& entry : entries_) {
        if (!entry.claimed && entry.device->vendorId() == vendorId && entry.device->productId() == productId) {
            entry.claimed = true;
            return entry.device;
        }
    }
    return nullptr;
}

void HidController::release(const std::shared_ptr<HidDevice>& device) {
    for (auto& entry : entries_) {
        // Comparison is by pointer identity. After decoration, only the pointer CheckOutByID
        // returned will match.
        if (entry.device == device) entry.claimed = false;
    }
}

std::vector<std::shared_ptr<HidDevice>> HidController::devices() const {
    std::vector<std::shared_ptr<HidDevice>> result;
    for (const auto& entry : entries_) result.push_back(entry.device);
    return result;
}

bool HidController::isClaimed(const HidDevice& device) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.device.get() == &device && e.claimed; });
}

void HidController::deviceArrived(std::shared_ptr<HidDevice> device) {
    // The decorated pointer is what gets stored and passed to onArrival_, so every later lookup
    // and callback sees the wrapper.
    if (decorator_) device = decorator_(std::move(device));
    entries_.push_back({device, false});
    if (onArrival_) onArrival_(device);
}

void HidController::deviceRemoved(const std::string& path) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.device->path() == path; });
    // A path that is not in the list is ignored.
    if (it == entries_.end()) return;
    // The entry is copied before erase so that the unplug callback still receives a live device.
    std::shared_ptr<HidDevice> device = it->device;
    entries_.erase(it);
    if (onUnplug_) onUnplug_(device);
}

}  // namespace servoprog
