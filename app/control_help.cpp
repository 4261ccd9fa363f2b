#include "control_help.h"

#include "params/decimal_text.h"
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

// A setting's help: its control's name, range and words come from the
// registry. In the tip, %1 stands for the range ("from 0 to 255"), or for a
// list its items in order.
struct SettingHelp {
    SettingId id;
    const char* accessible;
    const char* tip;
};

// The two families' pages share these.
constexpr const char* kPowerTip =
    "Sets the motor's drive power %1: more power gives more torque and speed and draws more current.";
constexpr const char* kInversionTip = "Reverses the servo's direction of rotation for the same signal.";

constexpr SettingHelp kSettingHelp[] = {
    {SettingId::Angle, "Servo angle", "Sets how far the servo turns from one end of the stick travel to the other, %1 (no unit)."},
    {SettingId::Neutral, "Servo neutral", "Shifts the servo's centre position %1 steps, 0 being the factory centre."},
    {SettingId::Pwm, "PWM power", kPowerTip},
    {SettingId::Damping, "Damping factor",
     "Sets how strongly the servo brakes as it reaches its position, %1 (no unit): more damping, less overshoot."},
    {SettingId::Sensitivity, "Sensitivity", "Sets how small a change of the signal the servo follows, %1."},
    {SettingId::SoftStart, "Soft start",
     "Makes the servo move slowly to its first position after power-up instead of jumping there."},
    {SettingId::Inversion, "Inversion", kInversionTip},
    {SettingId::NarrowBand, "Narrow band",
     "Makes the servo take narrow-band signals of 450 to 1050 µs instead of the standard range, and halves the "
     "angle to match."},
    {SettingId::Ssr, "SANWA SSR",
     "Makes the servo take SANWA SSR signals of 130 to 470 µs instead of the standard range, and divides the angle "
     "by 2.47 to match."},
    {SettingId::LostSignal, "Lose PPM protect",
     "Chooses what the servo does when its signal is lost: go limp (%1), hold its position (%2) or return to the "
     "centre (%3)."},
    {SettingId::Overload, "Over load protect",
     "Lets a stalled servo lower its power in the three levels below, to spare its motor."},
    {SettingId::L1Time, "Level 1 time", "Sets how long, %1, the servo may stall before it drops to the level 1 power."},
    {SettingId::L1Power, "Level 1 power", "Sets the power the servo keeps at overload level 1, %1."},
    {SettingId::L2Time, "Level 2 time", "Sets how long, %1, the servo may stall before it drops to the level 2 power."},
    {SettingId::L2Power, "Level 2 power", "Sets the power the servo keeps at overload level 2, %1."},
    {SettingId::L3Time, "Level 3 time", "Sets how long, %1, the servo may stall before it drops to the level 3 power."},
    {SettingId::L3Power, "Level 3 power", "Sets the power the servo keeps at overload level 3, %1."},
    {SettingId::FamilyBInversion, "Inversion", kInversionTip},
    {SettingId::FamilyBPwm, "PWM power", kPowerTip},
    {SettingId::ProPtl, "ProPTL", "Sets the servo's protection time (ProPTL), %1."},
};

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A value as the form shows it, without trailing zeros, and its unit (the
// form's "S" is seconds): "39.2 %", "100 %", "10.5 s".
QString shownValue(const Setting& entry, double value) {
    QString number = QString::fromStdString(formatFixed(value * entry.shown.times / entry.shown.per, entry.shown.decimals));
    if (number.contains('.')) {
        while (number.endsWith('0')) number.chop(1);
        if (number.endsWith('.')) number.chop(1);
    }
    return number + fromView(entry.shown.suffix).toLower();
}

// The tip with the setting's range or items put in.
QString settingTip(const SettingHelp& help) {
    const Setting& entry = setting(help.id);
    QString tip = help.tip;
    if (entry.kind == SettingKind::Choice) {
        for (std::string_view word : entry.words) tip = tip.arg(fromView(word));
        return tip;
    }
    if (!tip.contains("%1")) return tip;
    if (!entry.words.empty())
        return tip.arg("from " + fromView(entry.words.front()) + " to " + fromView(entry.words.back()));
    return tip.arg("from " + shownValue(entry, entry.min) + " to " + shownValue(entry, entry.max));
}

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
        if (!line.isEmpty() && line.size() + 1 + word.size() > kLine) {
            lines << line.toHtmlEscaped();
            line.clear();
        }
        line += (line.isEmpty() ? "" : " ") + word;
    }
    lines << line.toHtmlEscaped();
    return "<p style=\"white-space:nowrap\">" + lines.join("<br>") + "</p>";
}

}  // namespace

namespace {

void give(QWidget& window, const QString& name, const QString& accessible, const QString& tip) {
    auto* control = window.findChild<QWidget*>(name);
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
    for (const SettingHelp& help : kSettingHelp)
        give(window, fromView(setting(help.id).control), help.accessible, settingTip(help));
}

}  // namespace control_help
