// The message log pane: one message per paragraph, wrapped to the pane's
// width, no line limit. It stays editable like an ordinary memo, but Tab
// moves the focus on, and a new line always scrolls into sight.
#pragma once

#include "frame_pacer.h"

#include <QPlainTextEdit>
#include <QStringList>

class LogPane : public QPlainTextEdit {
    Q_OBJECT
public:
    LogPane(const QString& objectName, QWidget* parent);

    void appendLine(const QString& line);
    void deleteLastLine();
    // Paints now, for progress shown while a long command holds the thread:
    // at most once a screen frame. Asked again within the frame, it leaves
    // the pane marked for painting, so the next frame (the command's next
    // turn of events, or its end) shows the text as it then stands. The text
    // itself is always current.
    void repaintNow();
    QStringList lines() const;

    // Tests pace the painting by a clock of their own.
    void setPacer(FramePacer pacer) { pacer_ = std::move(pacer); }

private:
    FramePacer pacer_;
};
