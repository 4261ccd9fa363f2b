// Holds Ctrl-C (SIGINT), SIGTERM and SIGHUP back while the servo is in the
// middle of something that must not be cut short: a Write between its chunks,
// an update between its erase and its last record. A signal that comes
// meanwhile is delivered when the hold ends. SIGKILL cannot be held.
#pragma once

#include <csignal>

#include <pthread.h>
#include <signal.h>

namespace servoctl {

class SignalsHeld {
public:
    SignalsHeld() = default;
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    ~SignalsHeld() { release(); }

    void hold() {
        if (held_) return;
        sigset_t signals;
        ::sigemptyset(&signals);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaddset(&signals, signal);
        held_ = ::pthread_sigmask(SIG_BLOCK, &signals, &previous_) == 0;
    }
    void release() {
        if (held_) ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
        held_ = false;
    }

private:
    sigset_t previous_{};
    bool held_ = false;
};

}  // namespace servoctl
