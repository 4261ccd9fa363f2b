// Paces drawing to the screen's refresh while a command holds the window
// thread: due() says yes at most once a frame. Work that comes more often
// than that (a firmware update's packets) would otherwise draw frames that no
// screen shows, at a cost added to every packet.
#pragma once

#include <chrono>
#include <functional>

class QWidget;

class FramePacer {
public:
    using Now = std::function<std::chrono::steady_clock::time_point()>;

    // A frame begins when the pacer is made.
    explicit FramePacer(std::chrono::nanoseconds period, Now now = std::chrono::steady_clock::now);

    // A frame begins now, with the command: the next one is due a whole
    // period later, so a command that ends within one frame is drawn once,
    // when it has ended.
    void start();
    // True once a whole period has passed since the frame began or since it
    // last said true.
    bool due();

    // One frame of the screen `widget` shows on (60 Hz where none is known).
    static std::chrono::nanoseconds framePeriod(const QWidget& widget);

private:
    std::chrono::nanoseconds period_;
    Now now_;
    std::chrono::steady_clock::time_point last_;
};
