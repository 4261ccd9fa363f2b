// The virtual adapter: a HidDevice whose reports go to a VirtualServo.
//
// Each written report is one exchange, numbered from 0; its reply (if any)
// waits for the next read, and the next write drops it unread, as the device
// interface says. Every report in either direction is recorded with the
// Clock's time, so tests can check addresses, pacing and stale bytes; a reply
// is recorded when a read delivers it (a cut one never is). A fault can be
// set for any exchange number.
#pragma once

#include "virtual_servo.h"

#include "device/clock.h"
#include "device/hid_device.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace servoprog {

enum class Fault {
    WriteFails,    // the report is not accepted by the device
    NoReply,       // the servo's answer never comes: the read times out
    Refuse,        // reply byte 1 = 0
    ErrorByte,     // reply byte 2 = 5, byte 1 = 1
    Acknowledge2,  // reply byte 1 = 2 and the servo's normal data
    Unplug,        // the adapter disappears before it answers
    NoPermission,  // the device node may not be opened: the report is not accepted
    ShortReply,    // the reply comes cut short: the read fails at once (ShortReport)
                   // and the reply is gone
    LateReply,     // the reply comes just after the read's time limit: that read
                   // fails (Timeout), the next read gets it unless a write came first
};

class VirtualAdapter final : public HidDevice {
public:
    struct Record {
        Clock::Duration time;
        bool fromHost;  // true: command report, false: reply report
        Report bytes;
    };

    VirtualAdapter(VirtualServo& servo, Clock& clock, std::string path = "virtual:0",
                   std::uint16_t vendorId = kAdapterVendorId, std::uint16_t productId = kAdapterProductId);

    std::uint16_t vendorId() const override { return vendorId_; }
    std::uint16_t productId() const override { return productId_; }
    std::string productName() const override { return servo_.state().productName; }
    std::string path() const override { return path_; }
    bool writeReport(const Report& report) override;
    bool readReport(Report& report, std::chrono::milliseconds timeout) override;
    DeviceError lastError() const override { return lastError_; }

    void injectFault(std::size_t exchange, Fault fault) { faults_[exchange] = fault; }
    // Called once when an Unplug fault fires, so the controller can report it.
    void setOnUnplug(std::function<void(const std::string& path)> onUnplug) { onUnplug_ = std::move(onUnplug); }
    bool unplugged() const { return unplugged_; }

    // Number of reports written so far (the next exchange's number).
    std::size_t exchanges() const { return exchanges_; }
    const std::vector<Record>& records() const { return records_; }
    // The command reports only, in order.
    std::vector<Report> commands() const;
    void clearRecords() { records_.clear(); }

    VirtualServo& servo() { return servo_; }

private:
    VirtualServo& servo_;
    Clock& clock_;
    std::string path_;
    std::uint16_t vendorId_;
    std::uint16_t productId_;
    std::map<std::size_t, Fault> faults_;
    std::function<void(const std::string&)> onUnplug_;
    std::optional<Report> pending_;
    bool pendingCut_ = false;   // pending_ arrives short
    bool pendingLate_ = false;  // pending_ misses the first read
    std::vector<Record> records_;
    std::size_t exchanges_ = 0;
    bool unplugged_ = false;
    DeviceError lastError_ = DeviceError::None;
};

}  // namespace servoprog
