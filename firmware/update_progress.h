// How far a firmware update is, told through a progress port: the window's
// status line and servoctl's bar draw it, and the window's log shows it the
// way the system always has, as its last line.
#pragma once

#include "link/ports.h"

namespace servoprog {

// Events of one run, in order: a Sending event after each listing line is
// sent and answered, its percent j * 100 / n after line j of n (the header
// is line 0, so the last is under 100 and repeats where lines are many);
// then exactly one end. Done comes at 100 once every line is sent and
// answered, Failed with the percent of the last Sending (0 when none came)
// at every other end, the guard's refusal and an error thrown on the way
// included. Both come before the update's closing log lines. A call refused
// because an update runs (Busy) gives none.
struct UpdateProgress {
    enum class Phase { Sending, Done, Failed };
    Phase phase = Phase::Sending;
    int percent = 0;
    friend bool operator==(const UpdateProgress&, const UpdateProgress&) = default;
};

class ProgressPort {
public:
    virtual ~ProgressPort() = default;
    virtual void progress(const UpdateProgress& event) = 0;
};

// The system's view of the progress in its log: while sending, the last line
// becomes "<percent>%" (the first replaces "Update....Don't Remove
// device!", each later one the one before) and the log is repainted at once;
// an end leaves the log as it is.
void showInLog(const UpdateProgress& event, MessageLog& log);

}  // namespace servoprog
