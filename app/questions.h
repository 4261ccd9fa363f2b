// The yes/no questions the window asks before it does something that cannot
// be undone. The real asker shows a question box over the window with No as
// the default answer; tests answer instead.
#pragma once

#include <QString>

#include <functional>

class QWidget;

enum class Question {
    ReplaceFile,         // Save names a file that exists
    LeaveWithoutSaving,  // Exit while the editor holds values kept nowhere
    RestoreBackup,       // a backup is to be written back to the servo
};

// True for Yes. `text` is what the box says.
using Asker = std::function<bool(Question question, const QString& text)>;

// Asks in a question box over `parent`.
bool askInBox(QWidget* parent, Question question, const QString& text);
