#include "log_pane.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

LogPane::LogPane(const QString& objectName, QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(objectName);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void LogPane::appendLine(const QString& line) {
    appendPlainText(line);
}

void LogPane::deleteLastLine() {
    QTextDocument* doc = document();
    if (doc->isEmpty()) return;
    QTextCursor cursor(doc->lastBlock());
    cursor.select(QTextCursor::BlockUnderCursor);
    // The selection takes the separator before the block with it, so the
    // line before becomes the last one again.
    cursor.removeSelectedText();
}

void LogPane::repaintNow() {
    viewport()->repaint();
    verticalScrollBar()->repaint();
}

QStringList LogPane::lines() const {
    if (document()->isEmpty()) return {};
    return toPlainText().split(QChar('\n'));
}
