#include "web_hid_device.h"

#include <emscripten.h>

namespace servoprog {
namespace {

// What the page's side answers; the numbers are shared with webhid.js.
// Any other negative answer, -2 (the device is gone) or -3 (the send
// failed), is an Io failure.
constexpr int kSending = 0;
constexpr int kTimedOut = -1;
constexpr int kOpenFailed = -4;

// Starts the send and returns at once: kSending, or -2 for a device that is
// known to be gone. The module is not suspended here, only in the reply
// wait that follows every command, which first waits for the send to end
// and answers its failure in place of a reply: one suspension per exchange
// instead of two, which an update's thousands of packets feel.
EM_JS(int, webhidSend, (int handle, int reportId, const std::uint8_t* data, int length), {
    return Module.webhid.send(handle, reportId, HEAPU8.slice(data, data + length));
});

// Puts the report ID at `report` and up to 63 data bytes after it; returns
// the number of data bytes the input report had, or a negative answer.
EM_ASYNC_JS(int, webhidReceive, (int handle, std::uint8_t* report, int timeoutMs), {
    const reply = await Module.webhid.receive(handle, timeoutMs);
    if (typeof reply === 'number') return reply;
    HEAPU8[report] = reply.reportId;
    HEAPU8.set(reply.data.subarray(0, 63), report + 1);
    return reply.data.length;
});

}  // namespace

WebHidDevice::WebHidDevice(int handle, std::uint16_t vendorId, std::uint16_t productId, std::string productName)
    : handle_(handle), vendorId_(vendorId), productId_(productId), productName_(std::move(productName)) {}

bool WebHidDevice::writeReport(const Report& report) {
    const int result = webhidSend(handle_, report[0], report.data() + 1, static_cast<int>(kReportSize - 1));
    lastError_ = result == kSending ? DeviceError::None : DeviceError::Io;
    return result == kSending;
}

bool WebHidDevice::readReport(Report& report, std::chrono::milliseconds timeout) {
    const int length = webhidReceive(handle_, report.data(), static_cast<int>(timeout.count()));
    if (length == kTimedOut)
        lastError_ = DeviceError::Timeout;
    else if (length == kOpenFailed)
        lastError_ = DeviceError::OpenFailed;
    else if (length < 0)
        lastError_ = DeviceError::Io;
    else if (length < static_cast<int>(kReportSize - 1))
        lastError_ = DeviceError::ShortReport;
    else
        lastError_ = DeviceError::None;
    return lastError_ == DeviceError::None;
}

}  // namespace servoprog
