// The two ports every long-lived command of the core reports through: the
// message log and the 300 ms poll timer. The Programmer and the firmware
// update share one of each; the window implements them with its log pane and
// its timer, servoctl on a terminal, the tests with a recording fake.
#pragma once

#include <string>

namespace servoprog {

class MessageLog {
public:
    virtual ~MessageLog() = default;
    virtual void append(const std::string& line) = 0;
    virtual void clear() = 0;
    // Removes the last line; nothing when the log is empty.
    virtual void deleteLast() = 0;
    // Shows the lines at once, while a long command still holds the thread.
    virtual void repaint() = 0;
};

// Drives Programmer::pollTick every 300 ms while started.
class PollTimer {
public:
    virtual ~PollTimer() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

}  // namespace servoprog
