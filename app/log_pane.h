// The message log pane: one message per paragraph, wrapped to the pane's
// width, no line limit. It stays editable like an ordinary memo, but Tab
// moves the focus on, and a new line always scrolls into sight.
//
// Its edits schedule their own paint, which the window's next frame shows:
// while a command holds the thread, the command lets frames through at the
// screen's pace (TForm1::betweenPackets), never more often.
#pragma once

#include <QPlainTextEdit>
#include <QStringList>

class LogPane : public QPlainTextEdit {
    Q_OBJECT
public:
    LogPane(const QString& objectName, QWidget* parent);

    void appendLine(const QString& line);
    void deleteLastLine();
    // The same text as deleteLastLine() then appendLine(line), in one edit
    // of the last line alone.
    void replaceLastLine(const QString& line);
    QStringList lines() const;

private:
    void followTheEnd();
};
