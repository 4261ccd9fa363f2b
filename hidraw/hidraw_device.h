// A real adapter behind a Linux hidraw node, written and read through hidapi.
//
// The node is opened on the first write or read, not when the device is
// found: at arrival udev may not have granted access yet. A node that may
// not be opened reports DeviceError::PermissionDenied (the udev rule is
// missing), kept apart from other open failures.
#pragma once

#include "device/hid_device.h"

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
    // A reply that comes after its read has timed out would otherwise be
    // taken for the answer to the next command, and a memory chunk read that
    // way lands at the wrong address. The adapter only ever answers
    // commands, so whatever waits before a command is such a late reply.
    // Bounded, in case a device sends on its own.
    void discardLateReplies();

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
