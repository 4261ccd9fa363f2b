/*
 * Implements the terminal log and the session through which a command reaches the adapter. The
 * constructor builds Devices from the global options and borrows its controller and clock. It
 * wraps each opened device in a tracer when asked, then builds the Programmer over the view, log,
 * timer and clock. connect() must run before readServo(), since it routes the controller's events
 * and starts enumeration. Failures become CommandFailure, with a hint drawn from the claimed
 * device's last error. A quiet log's held lines are printed only when the session is destroyed by
 * a new exception.
 */
#include "device_session.h"

#include "device/tracing_device.h"

#include <unistd.h>

#include <exception>
#include <filesystem>
#include <iostream>

namespace servoctl {

using namespace servoprog;

void TerminalLog::append(const std::string& line) {
    if (quiet_) {
        held_.push_back(line);
        return;
    }
    // The bar leaves the cursor on its own line with no newline, so a log line first ends that
    // line instead of overwriting the bar.
    if (barOpen_) out_ << '\n';
    barOpen_ = false;
    out_ << line << '\n';
}

void TerminalLog::showHeld() {
    for (const std::string& line : held_) out_ << line << '\n';
    held_.clear();
    out_.flush();
}

void TerminalLog::showProgress(int percent) {
    // shown_ starts at -1, so the first call draws even at 0; a repeated percentage draws nothing.
    if (quiet_ || percent == shown_) return;
    shown_ = percent;
    if (!terminal_) {
        out_ << percent << "%\n";
        return;
    }
    constexpr int kWidth = 40;
    // Integer division rounds down: 37 percent fills 37*40/100 = 14 positions and leaves 26 dots.
    const int filled = percent * kWidth / 100;
    out_ << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] " << percent << '%'
         << std::flush;
    barOpen_ = true;
}

DeviceSession::DeviceSession(const GlobalOptions& global, std::ostream& log)
    : out_(log),
      log_(log, &log == &std::cerr && ::isatty(STDERR_FILENO) == 1, global.quiet),
      uncaughtAtStart_(std::uncaught_exceptions()) {
    DeviceChoice choice{global.emulate, {}};
    if (!global.emulate && !global.device.empty()) {
        std::error_code error;
        // weakly_canonical resolves a path whose tail need not exist; on error the path is used as
        // given.
        auto canonical = std::filesystem::weakly_canonical(global.device, error);
        devicePath_ = error ? global.device : canonical.string();
        choice.devicePath = devicePath_;
    }
    devices_ = std::make_unique<Devices>(choice);
    controller_ = &devices_->controller();
    clock_ = &devices_->clock();
    if (global.trace) {
        const auto start = clock_->now();
        // Reports are stamped relative to a start time taken before any device is opened.
        controller_->setDecorator([this, start](std::shared_ptr<HidDevice> device) -> std::shared_ptr<HidDevice> {
            return std::make_shared<TracingDevice>(std::move(device), out_, *clock_, start);
        });
    }
    programmer_ = std::make_unique<Programmer>(*controller_, view_, log_, timer_, *clock_);
}

DeviceSession::~DeviceSession() {
    // The count only rises above the one recorded when an exception began after construction, so a
    // normal end prints nothing held.
    if (std::uncaught_exceptions() > uncaughtAtStart_) log_.showHeld();
}

void DeviceSession::connect() {
    // events_ is set before start() so the Programmer hears of what enumeration finds.
    events_.emplace(*controller_, *programmer_);
    controller_->start();
    if (!programmer_->state().LinkUp) {
        const std::string message = devicePath_.empty() ? "no adapter found (USB 0471:13AA)"
                                                        : "no adapter at " + devicePath_;
        throw CommandFailure(kExitDeviceFailure, message + "; plug it in, or try --emulate");
    }
}

ReadResult DeviceSession::readServo() {
    connect();
    const ReadResult result = programmer_->read();
    if (result.outcome != ReadOutcome::Done) fail("reading the servo");
    return result;
}

void DeviceSession::fail(const std::string& what) const {
    const std::string hint = deviceHint();
    throw CommandFailure(kExitDeviceFailure, what + " failed" + (hint.empty() ? "" : ": " + hint));
}

std::string DeviceSession::deviceHint() const {
    const auto& device = programmer_->state().ClaimedDevice;
    // With no claimed device there is no last error to read.
    if (!device) return "the adapter is gone";
    switch (device->lastError()) {
    case DeviceError::None: return "";
    case DeviceError::PermissionDenied: return permissionHint(device->path());
    case DeviceError::OpenFailed: return "cannot open " + device->path();
    case DeviceError::Io: return "the adapter stopped answering (" + device->path() + ")";
    case DeviceError::Timeout: return "no reply from the adapter in time; is the servo plugged in?";
    case DeviceError::ShortReport: return "the adapter sent a cut reply (" + device->path() + ")";
    }
    return "";
}

}  // namespace servoctl
