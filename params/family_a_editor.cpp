/*
 * Ties the family-A page's controls together. Each bar's onChange rewrites its value label. The
 * Narrow Band and SSR boxes exclude each other, swap the range label and rescale the angle bar.
 * The constructor hides the pulse-range bar and label, disables the overload edits to match the
 * unchecked protect box, binds the reactions and fills every label once.
 */
#include "family_a_editor.h"

#include "parameter_image.h"

#include <cmath>
#include <string>

namespace servoprog {

std::string_view sensitivityWord(int position) {
    // Indexed directly, so position must lie in 0..3, the range of rztrSensi.
    static constexpr std::string_view words[] = {"Ultra High", "High", "Midium", "Low"};
    return words[position];
}

// Position 100 gives "PWM Power: 39.2 %", and 255 gives "PWM Power: 100.0 %".
std::string pwmPowerText(int position) { return "PWM Power: " + formatFixed(position * 100.0 / 255.0, 1) + " %"; }

FamilyAEditor::FamilyAEditor() {
    rztrPPM.setVisible(false);
    lbl1.setVisible(false);
    for (SpinEdit* edit : overloadEdits) edit->setEnabled(false);

    rztrAngle.onChange = [this] { rztrAngleChange(); };
    rztrNeutral.onChange = [this] { rztrNeutralChange(); };
    rztrPWM.onChange = [this] { rztrPWMChange(); };
    rztrDamping.onChange = [this] { rztrDampingChange(); };
    rztrSensi.onChange = [this] { rztrSensiChange(); };
    rztrPPM.onChange = [this] { rztrPPMChange(); };
    ckNB.onClick = [this] { ckNBClick(); };
    ckSSR.onClick = [this] { ckSSRClick(); };
    ckOLpro.onClick = [this] { ckOLproClick(); };

    // The window's creation runs the label updaters in this order.
    rztrPPMChange();
    rztrAngleChange();
    rztrPWMChange();
    rztrDampingChange();
    rztrSensiChange();
    rztrNeutralChange();
}

void FamilyAEditor::rztrAngleChange() { lbl2.setText("Servo Angle: " + std::to_string(rztrAngle.position())); }

void FamilyAEditor::rztrNeutralChange() { lbl6.setText("Servo Neutral: " + std::to_string(rztrNeutral.position())); }

void FamilyAEditor::rztrPWMChange() { lbl3.setText(pwmPowerText(rztrPWM.position())); }

void FamilyAEditor::rztrDampingChange() { lbl4.setText("Damping Factor: " + std::to_string(rztrDamping.position())); }

void FamilyAEditor::rztrSensiChange() {
    lbl5.setText("Sensitivity: " + std::string(sensitivityWord(rztrSensi.position())));
}

void FamilyAEditor::rztrPPMChange() {
    rztrPPM.setVisible(false);
    // The position is clamped to a standard mode, so position 0 shows "PPM Range: 500~2500 us".
    lbl1.setText("PPM Range: " + std::string(rangeText(standardMode(rztrPPM.position()))));
}

void FamilyAEditor::ckNBClick() {
    if (ckSSR.checked()) {
        // Runs this reaction again, which finds nothing left to change.
        ckNB.setChecked(false);
        return;
    }
    rztrPPM.setVisible(false);
    if (ckNB.checked()) {
        ckSSR.setEnabled(false);
        lbl1.setText("PPM Range: " + std::string(rangeText(PulseRangeMode::NarrowBand)));
        // Halving truncates, so 23 becomes 11 and unchecking doubles it to 22. setPosition also
        // runs rztrAngleChange, so lbl2 follows.
        rztrAngle.setPosition(rztrAngle.position() / 2);
    } else {
        ckSSR.setEnabled(true);
        rztrPPMChange();
        rztrAngle.setPosition(rztrAngle.position() * 2);
    }
}

void FamilyAEditor::ckSSRClick() {
    if (ckNB.checked()) {
        // Same interlock as ckNBClick: the reaction this runs again finds nothing to change and
        // returns.
        ckSSR.setChecked(false);
        return;
    }
    rztrPPM.setVisible(false);
    if (ckSSR.checked()) {
        ckNB.setEnabled(false);
        lbl1.setText("PPM Range: " + std::string(rangeText(PulseRangeMode::Ssr)));
        // Truncated both ways, so 22 / 2.47 gives 8, and unchecking turns 8 into 19.
        rztrAngle.setPosition(static_cast<int>(std::trunc(rztrAngle.position() / kSsrAngleScale)));
    } else {
        ckNB.setEnabled(true);
        rztrPPMChange();
        rztrAngle.setPosition(static_cast<int>(std::trunc(rztrAngle.position() * kSsrAngleScale)));
    }
}

void FamilyAEditor::ckOLproClick() {
    // The edits follow the box, so they are enabled exactly while overload protection is checked.
    for (SpinEdit* edit : overloadEdits) edit->setEnabled(ckOLpro.checked());
}

}  // namespace servoprog
