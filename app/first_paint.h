// What waits for the window's first frame: work the first paint does not
// need runs right after it (after()), and the start-up benchmark
// (bench/window) learns when that frame was drawn (watch()).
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
#include <functional>
#include <utility>

namespace first_paint {

class Probe : public QObject {
public:
    Probe(QWidget& window, std::function<void()> then) : QObject(&window), then_(std::move(then)) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        watched->removeEventFilter(this);
        // The window's own paint event comes first; queued, `then` waits
        // until its children are drawn and the frame is handed to the screen.
        QMetaObject::invokeMethod(
            this,
            [this] {
                then_();
                deleteLater();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void()> then_;
};

// Runs `then` once, from the event loop, as soon as `window` has drawn its
// first frame.
inline void after(QWidget& window, std::function<void()> then) {
    new Probe(window, std::move(then));
}

// With SERVOPROG_FIRST_PAINT set, prints "first-paint NS", the CLOCK_MONOTONIC
// time of the first frame, and quits once the work queued behind that frame
// is done, so that the peak memory counts it. Without the variable it does
// nothing.
inline void watch(QWidget& window) {
    if (!qEnvironmentVariableIsSet("SERVOPROG_FIRST_PAINT")) return;
    after(window, [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("first-paint %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
                                  Qt::QueuedConnection);
    });
}

}  // namespace first_paint
