#include "control_help.h"

#include <QStringList>
#include <QWidget>

namespace control_help {
namespace {

struct Help {
    const char* name;        // form name
    const char* accessible;  // accessible name
    const char* tip;         // tooltip
};

// The two families' pages share these settings.
constexpr const char* kPowerTip =
    "Sets the motor's drive power from 39.2 % to 100 %: more power gives more torque and speed and draws more current.";
constexpr const char* kInversionTip = "Reverses the servo's direction of rotation for the same signal.";

constexpr Help kHelp[] = {
    {"vgbtnRead", "Read", "Reads the parameters of the servo on the adapter into the editor (Ctrl+R)."},
    {"vgbtnWrite", "Write", "Writes the editor's values to the servo on the adapter (Ctrl+W)."},
    {"vgbtnOpen", "Open", "Loads parameters from a .svo servo configuration file into the editor (Ctrl+O)."},
    {"vgbtnSave", "Save", "Saves the editor's values to a .svo servo configuration file (Ctrl+S)."},
    {"vgbtnUPF", "Firmware update",
     "Updates the servo's firmware from an encrypted .sfw package; keep the adapter and the servo plugged in until "
     "it ends (Ctrl+U)."},
    {"vgbtnExit", "Exit", "Closes servoprog and lets go of the adapter (Ctrl+Q)."},

    {"rztrAngle", "Servo angle",
     "Sets how far the servo turns from one end of the stick travel to the other, from 0 to 255 (no unit)."},
    {"rztrNeutral", "Servo neutral",
     "Shifts the servo's centre position by -128 to 127 steps, 0 being the factory centre."},
    {"rztrPWM", "PWM power", kPowerTip},
    {"rztrDamping", "Damping factor",
     "Sets how strongly the servo brakes as it reaches its position, from 50 to 600 (no unit): more damping, less "
     "overshoot."},
    {"rztrSensi", "Sensitivity",
     "Sets how small a change of the signal the servo follows, in four steps from Ultra High to Low."},
    {"ckSoftStart", "Soft start",
     "Makes the servo move slowly to its first position after power-up instead of jumping there."},
    {"ckInv", "Inversion", kInversionTip},
    {"ckNB", "Narrow band",
     "Makes the servo take narrow-band signals of 450 to 1050 µs instead of the standard range, and halves the "
     "angle to match."},
    {"ckSSR", "SANWA SSR",
     "Makes the servo take SANWA SSR signals of 130 to 470 µs instead of the standard range, and divides the angle "
     "by 2.47 to match."},
    {"cbbLostPPM", "Lose PPM protect",
     "Chooses what the servo does when its signal is lost: go limp (Release), hold its position (Keep Position) or "
     "return to the centre (Go Neutral Position)."},
    {"ckOLpro", "Over load protect",
     "Lets a stalled servo lower its power in the three levels below, to spare its motor."},
    {"edtL1Time", "Level 1 time",
     "Sets how long, from 0 to 10.5 s, the servo may stall before it drops to the level 1 power."},
    {"edtL1PWM", "Level 1 power", "Sets the power the servo keeps at overload level 1, from 29 % to 100 %."},
    {"edtL2Time", "Level 2 time",
     "Sets how long, from 0 to 10.5 s, the servo may stall before it drops to the level 2 power."},
    {"edtL2PWM", "Level 2 power", "Sets the power the servo keeps at overload level 2, from 29 % to 100 %."},
    {"edtL3Time", "Level 3 time",
     "Sets how long, from 0 to 10.5 s, the servo may stall before it drops to the level 3 power."},
    {"edtL3PWM", "Level 3 power", "Sets the power the servo keeps at overload level 3, from 29 % to 100 %."},

    {"rztr2", "ProPTL", "Sets the servo's protection time (ProPTL), from 0.0 to 25.5 s."},
    {"rztr3", "PWM power", kPowerTip},
    {"ck1", "Inversion", kInversionTip},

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

void describe(QWidget& window) {
    for (const Help& help : kHelp) {
        auto* control = window.findChild<QWidget*>(help.name);
        if (control == nullptr) {
            qWarning("control_help: the window has no control %s", help.name);
            continue;
        }
        control->setAccessibleName(help.accessible);
        control->setAccessibleDescription(help.tip);
        control->setToolTip(tooltip(help.tip));
    }
}

}  // namespace control_help
