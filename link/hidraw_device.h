// A real adapter behind a Linux hidraw node, written and read through hidapi.
//
// The node is opened on the first write or read, not when the device is
// found: at arrival udev may not have granted access yet. A node that may
// not be opened reports DeviceError::PermissionDenied (the udev rule is
// missing), kept apart from other open failures.
#pragma once

#include "hid_device.h"

#include <string>

struct hid_device_;

namespace servoprog {

class HidrawDevice final : public HidDevice {
public:
    HidrawDevice(std::string path, std::uint16_t vendorId, std::uint16_t productId, std::string productName);
    ~HidrawDevice() override;
    HidrawDevice(const HidrawDevice&) = delete;
    HidrawDevice& operator=(const HidrawDevice&) = delete;

    std::uint16_t vendorId() const override { return vendorId_; }
    std::uint16_t productId() const override { return productId_; }
    std::string productName() const override { return productName_; }
    std::string path() const override { return path_; }
    bool writeReport(const Report& report) override;
    bool readReport(Report& report, std::chrono::milliseconds timeout) override;
    DeviceError lastError() const override { return lastError_; }

private:
    bool ensureOpen();

    std::string path_;
    std::uint16_t vendorId_;
    std::uint16_t productId_;
    std::string productName_;
    hid_device_* handle_ = nullptr;
    DeviceError lastError_ = DeviceError::None;
};

// UTF-32 wide text (as hidapi hands out HID strings on Linux) as UTF-8;
// code points that are not valid become U+FFFD.
std::string wideToUtf8(const wchar_t* text);

}  // namespace servoprog
