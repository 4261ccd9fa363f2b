/*
 * runFileDialog builds the real Qt dialog for each kind of choice. FilePicker asks through the
 * injected chooser and asker instead, and stores the folder of each chosen file under its kind's
 * folder setting, so the next dialog of that kind starts there.
 */
#include "file_picker.h"

#include "settings.h"

#include "files/svo_file.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {
// Both .svo dialogs share one remembered folder; only packages have their own.
settings::Folder folderOf(FileDialog dialog) {
    return dialog == FileDialog::OpenPackage ? settings::Folder::Package : settings::Folder::Config;
}
}  // namespace

std::optional<QString> runFileDialog(QWidget* parent, FileDialog dialog) {
    static const QStringList openFilters = {"Servo config file(*.svo)", "Servo firewire file(*.sfw)"};
    QFileDialog box(parent);
    box.setObjectName(dialog == FileDialog::SaveConfig ? "dlgSave1" : "dlgOpen1");
    if (dialog == FileDialog::SaveConfig) {
        box.setAcceptMode(QFileDialog::AcceptSave);
        box.setNameFilters({"Servo config file(*.svo)"});
        // The picker asks, once the name has its extension.
        box.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        box.setAcceptMode(QFileDialog::AcceptOpen);
        box.setNameFilters(openFilters);
        // The package filter is preselected for a firmware update and the .svo filter otherwise.
        box.selectNameFilter(openFilters[dialog == FileDialog::OpenPackage ? 1 : 0]);
    }
    box.setFileMode(QFileDialog::AnyFile);
    box.setDirectory(settings::lastFolder(folderOf(dialog)));
    // A cancelled dialog, or one accepted with no file, gives nullopt; otherwise the first
    // selected file is returned.
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return std::nullopt;
    return box.selectedFiles().first();
}

std::optional<QString> FilePicker::open(FileDialog dialog) {
    std::optional<QString> file = choose_(dialog);
    if (file) remember(dialog, *file);
    return file;
}

std::optional<QString> FilePicker::save() {
    // The dialog reopens until the user cancels, names a file that does not exist yet, or agrees
    // to replace an existing one.
    for (;;) {
        const std::optional<QString> chosen = choose_(FileDialog::SaveConfig);
        if (!chosen) return std::nullopt;
        const QString file = QString::fromStdString(servoprog::withSvoSuffix(chosen->toStdString()));
        // The folder is stored before the existence check, so a refused replacement reopens the
        // dialog in that same folder.
        remember(FileDialog::SaveConfig, file);
        const QFileInfo info(file);
        if (!info.exists()) return file;
        const QString text = QString("%1 already exists in %2.\nDo you want to replace it?")
                                 .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()));
        if (ask_(Question::ReplaceFile, text)) return file;
    }
}

void FilePicker::remember(FileDialog dialog, const QString& file) {
    settings::setLastFolder(folderOf(dialog), QFileInfo(file).absolutePath());
}
