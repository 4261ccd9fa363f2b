/*
 * Shows a modal Yes/No box over the parent, titled after the question, with No as the default
 * answer; only a Yes answer returns true.
 */
#include "questions.h"

#include <QMessageBox>

bool askInBox(QWidget* parent, Question question, const QString& text) {
    const QString title = question == Question::ReplaceFile     ? "Save"
                          : question == Question::RestoreBackup ? "Restore"
                                                                : "Exit";
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
