/*
 * due() measures time from the injected clock against period_ and starts a new frame only when it
 * answers true.
 */
#include "frame_pacer.h"

#include <QScreen>
#include <QWidget>

FramePacer::FramePacer(std::chrono::nanoseconds period, Now now)
    : period_(period), now_(std::move(now)), last_(now_()) {}

void FramePacer::start() { last_ = now_(); }

bool FramePacer::due() {
    const auto now = now_();
    if (now - last_ < period_) return false;
    last_ = now;
    return true;
}

std::chrono::nanoseconds FramePacer::framePeriod(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    // With no screen or a rate of zero, 60 Hz applies, and 1/60 s truncates to 16666666 ns.
    const double hertz = screen != nullptr && screen->refreshRate() > 0 ? screen->refreshRate() : 60.0;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(1.0 / hertz));
}
