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
    // The pane's edits have asked for their paint already; the window's next
    // frame shows them.
    void repaint() override {}

private:
    LogPane& pane_;
};

// The log while an update shows a percentage: the update deletes the last
// line and appends the new one, which here becomes one replacement of the
// last line's text (LogPane::replaceLastLine). Lives for one progress step:
// a deletion that no append followed is carried out when it ends.
class ProgressLogPort final : public servoprog::MessageLog {
public:
    explicit ProgressLogPort(LogPane& pane) : pane_(pane) {}
    ~ProgressLogPort() override { settle(); }
    ProgressLogPort(const ProgressLogPort&) = delete;
    ProgressLogPort& operator=(const ProgressLogPort&) = delete;

    void append(const std::string& line) override {
        const QString text = QString::fromStdString(line);
        if (deletePending_) {
            deletePending_ = false;
            pane_.replaceLastLine(text);
        } else {
            pane_.appendLine(text);
        }
    }
    void clear() override {
        deletePending_ = false;
        pane_.clear();
    }
    void deleteLast() override {
        settle();
        deletePending_ = true;
    }
    void repaint() override { settle(); }

private:
    void settle() {
        if (deletePending_) pane_.deleteLastLine();
        deletePending_ = false;
    }

    LogPane& pane_;
    bool deletePending_ = false;
};

class TimerPort final : public servoprog::PollTimer {
public:
    explicit TimerPort(QTimer& timer) : timer_(timer) {}
    void start() override { timer_.start(); }
    void stop() override { timer_.stop(); }

private:
    QTimer& timer_;
};
