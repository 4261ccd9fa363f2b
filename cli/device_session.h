// How a servoctl command reaches a servo: the virtual adapter
// (--emulate[=FILE]) or a real one (--device PATH, else the first found),
// with every report traced to standard error under --trace, and a Programmer
// over it whose log lines go to standard error as the window would show them.
//
// Commands drive the Programmer's handlers as the window's buttons do and
// decide from the outcomes they return.
#pragma once

#include "command.h"

#include "devices/devices.h"
#include "link/programmer.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace servoctl {

// The window's log on a terminal: every appended line is printed at once.
// Clearing and deleting lines cannot take printed lines back, so they do
// nothing. The firmware update's progress is a bar redrawn in place on a
// terminal, otherwise a line for each new percentage; the next log line
// starts below the bar.
//
// A quiet log holds its lines back and draws no progress; showHeld() prints
// them, for a command that failed and whose failure they explain.
class TerminalLog : public servoprog::MessageLog {
public:
    TerminalLog(std::ostream& out, bool terminal, bool quiet = false)
        : out_(out), terminal_(terminal), quiet_(quiet) {}

    void append(const std::string& line) override;
    void clear() override {}
    void deleteLast() override {}
    void repaint() override { out_.flush(); }

    void showProgress(int percent);
    void showHeld();

private:
    std::ostream& out_;
    bool terminal_;
    bool quiet_;
    std::vector<std::string> held_;
    bool barOpen_ = false;
    int shown_ = -1;
};

// A command runs once: nothing polls between its steps.
class NoPollTimer : public servoprog::PollTimer {
public:
    void start() override {}
    void stop() override {}
};

// A terminal shows no pictures or pages.
class TerminalView : public servoprog::ProgrammerView {
public:
    void showConnection(bool) override {}
    void showFamilyAPage() override {}
    void showSettings() override {}
};

class DeviceSession {
public:
    // Builds the controller the global options choose and a Programmer over
    // it; nothing is enumerated yet, and the Programmer hears of no device
    // before connect(). A state file that is not valid throws
    // StateFileError.
    explicit DeviceSession(const GlobalOptions& global, std::ostream& log = std::cerr);
    // A quiet session that ends by an exception shows the log it held back.
    ~DeviceSession();

    // Routes the controller's events to the Programmer, enumerates and lets
    // it claim the adapter. Throws
    // CommandFailure(kExitDeviceFailure) when no adapter was claimed.
    void connect();
    // connect(), then the window's Read; throws
    // CommandFailure(kExitDeviceFailure) when the servo cannot be read.
    servoprog::ReadResult readServo();

    // Throws CommandFailure(kExitDeviceFailure) saying that `what` failed,
    // with the device-level cause (a missing access right, for one) when
    // there is one.
    [[noreturn]] void fail(const std::string& what) const;

    servoprog::Programmer& programmer() { return *programmer_; }
    TerminalLog& log() { return log_; }
    servoprog::PollTimer& pollTimer() { return timer_; }
    servoprog::HidController& controller() { return *controller_; }
    // The virtual servo, when --emulate chose it.
    servoprog::Emulator* emulator() { return devices_->emulator(); }
    bool emulated() { return devices_->emulator() != nullptr; }

    // What to tell the user about a device that failed at the device level;
    // empty when there is nothing beyond the log line.
    std::string deviceHint() const;

private:
    std::ostream& out_;
    TerminalView view_;
    TerminalLog log_;
    NoPollTimer timer_;
    std::unique_ptr<servoprog::Devices> devices_;
    // Real time for a real adapter. The virtual one needs no pacing, so its
    // session runs on virtual time: pauses return at once and trace time
    // stamps count the pauses the protocol asked for.
    servoprog::Clock* clock_ = nullptr;
    servoprog::HidController* controller_ = nullptr;
    std::unique_ptr<servoprog::Programmer> programmer_;
    std::optional<servoprog::AdapterEvents> events_;
    std::string devicePath_;
    int uncaughtAtStart_;
};

}  // namespace servoctl
