// The core's log and poll-timer ports (link/ports.h) on the window's log
// pane and its timer. Both borrow their widget, which the window owns.
#pragma once

#include "log_pane.h"

#include "link/ports.h"

#include <QTimer>

class LogPanePort final : public servoprog::MessageLog {
public:
    explicit LogPanePort(LogPane& pane) : pane_(pane) {}
    void append(const std::string& line) override { pane_.appendLine(QString::fromStdString(line)); }
    void clear() override { pane_.clear(); }
    void deleteLast() override { pane_.deleteLastLine(); }
    void repaint() override { pane_.repaintNow(); }

private:
    LogPane& pane_;
};

class TimerPort final : public servoprog::PollTimer {
public:
    explicit TimerPort(QTimer& timer) : timer_(timer) {}
    void start() override { timer_.start(); }
    void stop() override { timer_.stop(); }

private:
    QTimer& timer_;
};
