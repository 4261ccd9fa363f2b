/*
 * Gives each control an accessible name, an accessible description and a tooltip. The pairs come
 * from a fixed table for the commands, the log and the images, and from the registry entries that
 * have a help tip. give() looks each control up by object name and turns the sentence into a
 * wrapped rich-text tooltip.
 */
#include "control_help.h"

#include "params/setting_registry.h"

#include <QStringList>
#include <QWidget>

namespace control_help {
namespace {

using namespace servoprog;

struct Help {
    const char* name;        // form name
    const char* accessible;  // accessible name
    const char* tip;         // tooltip
};

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

constexpr Help kHelp[] = {
    {"vgbtnRead", "Read", "Reads the parameters of the servo on the adapter into the editor (Ctrl+R)."},
    {"vgbtnWrite", "Write", "Writes the editor's values to the servo on the adapter (Ctrl+W)."},
    {"vgbtnOpen", "Open", "Loads parameters from a .svo servo configuration file into the editor (Ctrl+O)."},
    {"vgbtnSave", "Save", "Saves the editor's values to a .svo servo configuration file (Ctrl+S)."},
    {"vgbtnUPF", "Firmware update",
     "Updates the servo's firmware from an encrypted .sfw package; keep the adapter and the servo plugged in until "
     "it ends (Ctrl+U)."},
    {"vgbtnExit", "Exit", "Closes servoprog and lets go of the adapter (Ctrl+Q)."},
    {"cxm1", "Message log", "Shows what the adapter, the servo and each command report, the newest line last."},
    {"img1", "Header", "Drag the header to move the window."},
    {"img2", "Home page",
     "Drag the bottom line to move the window, or click it to open the servoprog home page in your browser."},
    {"img7", "Community page", "Opens the servoprog community page in your browser."},
    {"img8", "Video channel", "Opens the servoprog video channel in your browser."},
};

// A tooltip of plain text runs on one line across the screen, and Qt wraps a
// rich one to a narrow column; this breaks it after about 60 characters.
QString tooltip(const QString& sentence) {
    constexpr qsizetype kLine = 60;
    QStringList lines;
    QString line;
    for (const QString& word : sentence.split(' ')) {
        // Words are added greedily, and a line is closed before a word that would push it past 60:
        // a 55-character line plus a space plus a 6-character word makes 62, so that word starts
        // the next line. A single word longer than 60 stays whole on its own line.
        if (!line.isEmpty() && line.size() + 1 + word.size() > kLine) {
            lines << line.toHtmlEscaped();
            line.clear();
        }
        line += (line.isEmpty() ? "" : " ") + word;
    }
    // The last line is always added, so an empty sentence gives an empty paragraph.
    lines << line.toHtmlEscaped();
    // Each line is escaped before joining, so only the inserted <br> and the paragraph act as
    // markup, and nowrap keeps Qt from narrowing the column.
    return "<p style=\"white-space:nowrap\">" + lines.join("<br>") + "</p>";
}

void give(QWidget& window, const QString& name, const QString& accessible, const QString& tip) {
    auto* control = window.findChild<QWidget*>(name);
    // A missing control only logs a warning and is skipped; Bindings throws for the same case.
    if (control == nullptr) {
        qWarning("control_help: the window has no control %s", qPrintable(name));
        return;
    }
    control->setAccessibleName(accessible);
    control->setAccessibleDescription(tip);
    control->setToolTip(tooltip(tip));
}

}  // namespace

void describe(QWidget& window) {
    for (const Help& help : kHelp) give(window, help.name, help.accessible, help.tip);
    // Settings without a tip are left undescribed; for the rest, the spoken text becomes the
    // accessible name and helpText gives the sentence.
    for (const Setting& entry : settingRegistry())
        if (!entry.help.tip.empty())
            give(window, fromView(entry.control), fromView(entry.help.spoken), QString::fromStdString(helpText(entry)));
}

}  // namespace control_help
