// An adapter the browser lets the page use, as the link sees a HidDevice.
// The reports cross to the page's WebHID side (web/site/js/webhid.js, as
// Module.webhid) and the module is suspended (Asyncify) until it answers:
//   writeReport: sendReport(report byte 0, report bytes 1-63); the device is
//     opened on first use, and input reports still queued from an earlier
//     exchange are dropped first. It returns once the send has started:
//     true unless the device is known to be gone;
//   readReport: waits for the send to end, then for the next input report of
//     the page's queue, at most `timeout` away: report byte 0 is its report
//     ID, bytes 1-63 its 63 data bytes. A send that failed fails the read
//     (Io, or OpenFailed when the browser would not open the device), as do
//     fewer data bytes (ShortReport), as on the desktop.
// Every command the link sends is followed by a read of its reply, so a
// failed send is never lost: the transfer fails at that read instead of at
// the write, with the same outcome.
#pragma once

#include "device/hid_device.h"

#include <cstdint>
#include <string>

namespace servoprog {

class WebHidDevice final : public HidDevice {
public:
    // `handle` names the device to the page's WebHID side.
    WebHidDevice(int handle, std::uint16_t vendorId, std::uint16_t productId, std::string productName);

    std::uint16_t vendorId() const override { return vendorId_; }
    std::uint16_t productId() const override { return productId_; }
    std::string productName() const override { return productName_; }
    std::string path() const override { return pathOf(handle_); }
    bool writeReport(const Report& report) override;
    bool readReport(Report& report, std::chrono::milliseconds timeout) override;
    DeviceError lastError() const override { return lastError_; }

    static std::string pathOf(int handle) { return "webhid:" + std::to_string(handle); }

private:
    int handle_;
    std::uint16_t vendorId_;
    std::uint16_t productId_;
    std::string productName_;
    DeviceError lastError_ = DeviceError::None;
};

}  // namespace servoprog
