// A HidDevice that passes everything to another one and writes each report
// sent and received to a stream, one line each:
//   [  12.345] > 04 8A 00 00 04 00 ...   (64 bytes, host to adapter)
//   [  12.350] < 04 01 00 ...            (64 bytes, adapter to host)
//   [  12.850] < (no report: no reply in time)
// A write that fails shows its bytes and "(not sent: <reason>)".
// Times are seconds since the tracer was made, from the Clock.
#pragma once

#include "clock.h"
#include "hid_device.h"

#include <memory>
#include <ostream>

namespace servoprog {

class TracingDevice final : public HidDevice {
public:
    TracingDevice(std::shared_ptr<HidDevice> inner, std::ostream& out, Clock& clock, Clock::Duration start);

    std::uint16_t vendorId() const override { return inner_->vendorId(); }
    std::uint16_t productId() const override { return inner_->productId(); }
    std::string productName() const override { return inner_->productName(); }
    std::string path() const override { return inner_->path(); }
    bool writeReport(const Report& report) override;
    bool readReport(Report& report, std::chrono::milliseconds timeout) override;
    DeviceError lastError() const override { return inner_->lastError(); }

private:
    void line(char direction, const Report* report, bool ok);

    std::shared_ptr<HidDevice> inner_;
    std::ostream& out_;
    Clock& clock_;
    Clock::Duration start_;
};

}  // namespace servoprog
