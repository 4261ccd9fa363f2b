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
    setTabChangesFocus(true);
}

void LogPane::appendLine(const QString& line) {
    appendPlainText(line);
    followTheEnd();
}

void LogPane::followTheEnd() {
    // The pane follows its text cursor only while that stands at the end;
    // a click into the log would stop it following the progress.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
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

void LogPane::replaceLastLine(const QString& line) {
    // An empty log has no last line to replace: the line is its first.
    if (document()->isEmpty()) {
        appendLine(line);
        return;
    }
    // Within the last block, so that the line before, and its layout, stay
    // as they are.
    QTextCursor cursor(document()->lastBlock());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(line);
    followTheEnd();
}

QStringList LogPane::lines() const {
    if (document()->isEmpty()) return {};
    return toPlainText().split(QChar('\n'));
}
