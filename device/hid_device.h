// One HID device as the link uses it: identity, and one 64-byte report at a
// time in each direction. Backends: the hidraw one in this folder, the
// virtual adapter in emulator/.
#pragma once

#include "reports.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace servoprog {

// Why the last write or read failed, so that a caller can tell a missing
// udev rule from an unplugged adapter.
enum class DeviceError {
    None,
    PermissionDenied,  // the device node exists but may not be opened
    OpenFailed,        // the device node could not be opened for another reason
    Io,                // a write or read failed on an open device
    Timeout,           // no reply report within the time limit
    ShortReport,       // a reply of fewer than 64 bytes: taken for no reply
};

const char* describe(DeviceError error);

// What to tell a user whose adapter node `node` exists but may not be opened:
// the udev rule that grants access and how to install it.
std::string permissionHint(const std::string& node);

class HidDevice {
public:
    virtual ~HidDevice() = default;

    virtual std::uint16_t vendorId() const = 0;
    virtual std::uint16_t productId() const = 0;
    // The HID product string in UTF-8; empty when the device has none.
    virtual std::string productName() const = 0;
    // Identifies the device among those present (a hidraw node for real ones).
    virtual std::string path() const = 0;

    // Writes all 64 bytes of `report`, byte 0 being the report ID. The device
    // is opened on first use, not when it is found or claimed. A reply still
    // waiting from an earlier exchange whose read timed out is dropped first,
    // so the next read returns this command's answer. True when the whole
    // report went out.
    virtual bool writeReport(const Report& report) = 0;
    // Reads one 64-byte input report, waiting at most `timeout`. A shorter
    // report fails the read: padding it would pass invented zeros on as
    // servo bytes. On false the buffer's content is unspecified.
    virtual bool readReport(Report& report, std::chrono::milliseconds timeout) = 0;

    // The reason for the last failed write or read; None after a success.
    virtual DeviceError lastError() const = 0;
};

}  // namespace servoprog
