// Time as the link sees it: pacing pauses and report time stamps go through a
// Clock so tests run without real sleeps.
#pragma once

#include <chrono>

namespace servoprog {

class Clock {
public:
    using Duration = std::chrono::microseconds;
    virtual ~Clock() = default;
    // Time since an arbitrary fixed start.
    virtual Duration now() const = 0;
    virtual void sleep(Duration d) = 0;
};

// Sleeps for real; now() is the steady clock.
class SystemClock final : public Clock {
public:
    Duration now() const override;
    void sleep(Duration d) override;
};

// Advances only when slept on: sleeps return at once.
class ManualClock final : public Clock {
public:
    Duration now() const override { return now_; }
    void sleep(Duration d) override { now_ += d; }

private:
    Duration now_{0};
};

}  // namespace servoprog
