/*
 * Wraps the real clock: now() reads the steady clock as microseconds since its epoch, and sleep
 * blocks the calling thread.
 */
#include "clock.h"

#include <thread>

namespace servoprog {

Clock::Duration SystemClock::now() const {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

void SystemClock::sleep(Duration d) { std::this_thread::sleep_for(d); }

}  // namespace servoprog
