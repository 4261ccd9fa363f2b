// Which file Open, Save and the firmware update work on.
//
// Each choice starts in the folder last used for its kind of file, kept in the
// settings (folders/config for .svo files, Open and Save alike;
// folders/package for firmware packages), so it survives a restart. A name
// that Save is given without an extension gets ".svo"; a file that exists is
// replaced only when the user says so, and No goes back to the choice.
#pragma once

#include "questions.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

enum class FileDialog { OpenConfig, SaveConfig, OpenPackage };

// Asks the user for a file; nullopt when cancelled. Tests answer instead.
using FileChooser = std::function<std::optional<QString>(FileDialog dialog)>;

// The real dialog over `parent`: dlgOpen1 or dlgSave1 with their filters,
// starting in the last folder of its kind.
std::optional<QString> runFileDialog(QWidget* parent, FileDialog dialog);

class FilePicker {
public:
    // Borrows both; they are called for every choice.
    FilePicker(const FileChooser& choose, const Asker& ask) : choose_(choose), ask_(ask) {}

    std::optional<QString> open(FileDialog dialog);
    std::optional<QString> save();

private:
    void remember(FileDialog dialog, const QString& file);

    const FileChooser& choose_;
    const Asker& ask_;
};
