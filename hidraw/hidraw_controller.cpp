/*
 * Finds HID adapters through udev and reports each one through deviceArrived and each loss through
 * deviceRemoved. start enumerates the hidraw nodes already present, and processPendingEvents reads
 * the add and remove events the monitor has queued since; it is meant to be called whenever
 * eventFd becomes readable. The monitor starts receiving in the constructor, so a device plugged
 * in before start can arrive both ways, and add drops the second sighting. nodes_ maps each
 * announced device's syspath to its node, and a remove event is looked up there to find the node
 * to report.
 */
#include "hidraw_controller.h"

#include "hidraw_device.h"

#include "base/error.h"

#include <hidapi/hidapi.h>
#include <libudev.h>
#include <poll.h>

#include <cstdio>
#include <memory>

namespace servoprog {
namespace {

struct Identity {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string productName;
};

// HID_ID reads "bus:vendor:product" in hex, e.g. 0003:00000471:000013AA.
bool identify(udev_device* hidraw, Identity& identity) {
    // A hidraw node without a hid parent yields false, and add skips that device.
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
    if (!hid) return false;
    const char* id = udev_device_get_property_value(hid, "HID_ID");
    unsigned bus = 0, vendor = 0, product = 0;
    // A missing or malformed HID_ID also yields false; the casts keep only the low 16 bits of each
    // id.
    if (!id || std::sscanf(id, "%x:%x:%x", &bus, &vendor, &product) != 3) return false;
    identity.vendorId = static_cast<std::uint16_t>(vendor);
    identity.productId = static_cast<std::uint16_t>(product);
    // A USB adapter's product string is its own; HID_NAME would fill a
    // missing one with the manufacturer or "HID 0471:13AA", so it only
    // speaks for devices without a USB parent.
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(hidraw, "usb", "usb_device");
    const char* name = usb ? udev_device_get_sysattr_value(usb, "product")
                           : udev_device_get_property_value(hid, "HID_NAME");
    // With neither string present the name is left empty rather than the device being skipped.
    identity.productName = name ? name : "";
    return true;
}

}  // namespace

HidrawController::HidrawController(std::string onlyNode) : onlyNode_(std::move(onlyNode)) {
    hid_init();
    udev_ = udev_new();
    // Only a missing udev context is fatal; without a monitor, eventFd gives -1,
    // processPendingEvents does nothing, and only the devices found by start are ever seen.
    if (!udev_) throw Error(ErrorKind::Device, "cannot reach udev to look for the adapter");
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_) {
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr);
        udev_monitor_enable_receiving(monitor_);
    }
}

HidrawController::~HidrawController() {
    // The monitor is released before the udev context it was made from.
    if (monitor_) udev_monitor_unref(monitor_);
    udev_unref(udev_);
}

void HidrawController::add(udev_device* device) {
    const char* node = udev_device_get_devnode(device);
    Identity identity;
    // A device is skipped when it has no node, when onlyNode_ is set and names a different node,
    // or when identify fails.
    if (!node || (!onlyNode_.empty() && onlyNode_ != node) || !identify(device, identity)) return;
    for (const auto& known : devices())
        if (known->path() == node) return;  // seen by the enumeration and the monitor both
    // The syspath is recorded before the device is announced, so a later remove event, looked up
    // by syspath, can name the node.
    nodes_[udev_device_get_syspath(device)] = node;
    deviceArrived(std::make_shared<HidrawDevice>(node, identity.vendorId, identity.productId, identity.productName));
}

void HidrawController::start() {
    udev_enumerate* enumerate = udev_enumerate_new(udev_);
    udev_enumerate_add_match_subsystem(enumerate, "hidraw");
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
        if (udev_device* device = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry))) {
            add(device);
            udev_device_unref(device);
        }
    }
    udev_enumerate_unref(enumerate);
}

int HidrawController::eventFd() const { return monitor_ ? udev_monitor_get_fd(monitor_) : -1; }

void HidrawController::processPendingEvents() {
    if (!monitor_) return;
    // A zero timeout drains only what is already queued and never blocks the caller.
    pollfd ready{udev_monitor_get_fd(monitor_), POLLIN, 0};
    while (::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN)) {
        udev_device* device = udev_monitor_receive_device(monitor_);
        if (!device) break;
        const std::string action = udev_device_get_action(device) ? udev_device_get_action(device) : "";
        if (action == "add") {
            add(device);
        } else if (action == "remove") {
            // Only devices that add announced are in nodes_; removes of any others are ignored,
            // and the entry is erased before deviceRemoved is called.
            auto it = nodes_.find(udev_device_get_syspath(device));
            if (it != nodes_.end()) {
                const std::string node = it->second;
                nodes_.erase(it);
                deviceRemoved(node);
            }
        }
        // Each received device is released here, since add does not keep it.
        udev_device_unref(device);
    }
}

}  // namespace servoprog
