// The message log pane: one message per paragraph, wrapped to the pane's
// width, no line limit. It stays editable like an ordinary memo, but Tab
// moves the focus on, and a new line always scrolls into sight.
#pragma once

#include <QPlainTextEdit>
#include <QStringList>

class LogPane : public QPlainTextEdit {
    Q_OBJECT
public:
    LogPane(const QString& objectName, QWidget* parent);

    void appendLine(const QString& line);
    void deleteLastLine();
    // Paints now, for progress shown while a long command holds the thread.
    void repaintNow();
    QStringList lines() const;
};
