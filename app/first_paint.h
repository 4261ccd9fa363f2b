// A hook for the start-up benchmark (bench/window): with
// SERVOPROG_FIRST_PAINT set in the environment, the program prints the
// CLOCK_MONOTONIC time, in nanoseconds, at which its window's first frame is
// drawn, and quits. Without the variable it does nothing.
//
// Header-only and free of moc, so the benchmark's minimal window takes the
// same hook without linking the window library.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace first_paint {

class Probe : public QObject {
public:
    explicit Probe(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        watched->removeEventFilter(this);
        // The window's own paint event comes first; queued, the report waits
        // until its children are drawn and the frame is handed to the screen.
        QMetaObject::invokeMethod(
            this,
            [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("first-paint %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
        return false;
    }
};

inline void watch(QWidget& window) {
    if (qEnvironmentVariableIsSet("SERVOPROG_FIRST_PAINT")) new Probe(window);
}

}  // namespace first_paint
