/*
 * Passes each report exchange to the wrapped device and logs it as one flushed line. The line
 * holds a timestamp relative to start_ and the direction mark. It shows the 64 bytes in hex when
 * there are bytes to show, and the wrapped device's failure reason when the exchange failed.
 */
#include "tracing_device.h"

#include <cstdio>

namespace servoprog {

TracingDevice::TracingDevice(std::shared_ptr<HidDevice> inner, std::ostream& out, Clock& clock,
                             Clock::Duration start)
    : inner_(std::move(inner)), out_(out), clock_(clock), start_(start) {}

void TracingDevice::line(char direction, const Report* report, bool ok) {
    // The count is taken as microseconds: 12345678 prints as "[  12.345]".
    const auto micros = (clock_.now() - start_).count();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%4lld.%03lld] %c", static_cast<long long>(micros / 1000000),
                  static_cast<long long>(micros / 1000 % 1000), direction);
    std::string text = stamp;
    // A failed read leaves the buffer unspecified, so its bytes are not shown; a failed write
    // still shows what was meant to go out.
    if (direction == '>' || ok) {
        static const char digits[] = "0123456789ABCDEF";
        for (std::uint8_t b : *report) {
            text += ' ';
            text += digits[b >> 4];
            text += digits[b & 0x0F];
        }
    }
    if (!ok) text += std::string(direction == '>' ? " (not sent: " : " (no report: ") + describe(inner_->lastError()) + ")";
    out_ << text << '\n';
    // Flushed per line so each exchange is visible as soon as it happens.
    out_.flush();
}

bool TracingDevice::writeReport(const Report& report) {
    const bool ok = inner_->writeReport(report);
    line('>', &report, ok);
    return ok;
}

bool TracingDevice::readReport(Report& report, std::chrono::milliseconds timeout) {
    const bool ok = inner_->readReport(report, timeout);
    line('<', &report, ok);
    return ok;
}

}  // namespace servoprog
