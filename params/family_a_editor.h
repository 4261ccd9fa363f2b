// The family-A parameter page without widgets: its controls under their form
// names, their initial values, and the reactions that tie them together (value
// labels, the narrow-band / SSR interlock with its angle rescaling, the
// overload switch). The codec (codec.h) fills it from an image and stores it
// into one. Not copyable or movable: the reactions are bound to this object.
#pragma once

#include "controls.h"
#include "conversions.h"

#include <string>
#include <string_view>

namespace servoprog {

class FamilyAEditor {
public:
    // Builds the controls at their initial values, then runs the label
    // reactions once so every value label shows its bar's position.
    FamilyAEditor();
    FamilyAEditor(const FamilyAEditor&) = delete;
    FamilyAEditor& operator=(const FamilyAEditor&) = delete;

    TrackBar rztrAngle{0, 255, 22};
    TrackBar rztrNeutral{-128, 127, 0};
    TrackBar rztrPWM{100, 255, 100};
    TrackBar rztrDamping{50, 600, 50};
    TrackBar rztrSensi{0, 3, 1};
    TrackBar rztrPPM{0, 2, 0};  // standard pulse-range position; never visible

    CheckBox ckSoftStart{"Soft Start"};
    CheckBox ckInv{"Inversion"};
    CheckBox ckNB{"Narrow Band"};
    CheckBox ckSSR{"SANWA SSR"};
    CheckBox ckOLpro{"Over Load Protect"};

    ComboBox cbbLostPPM{{"Release", "Keep Position", "Go Neutral Position"}, 0};

    // The servo keeps times in 0.102 s steps and powers in 1/255 steps.
    SpinEdit edtL1Time{1.5, 0, 10.5, 0.2, "0.0 S", timeAsStored};
    SpinEdit edtL2Time{5, 0, 10.5, 0.2, "0.0 S", timeAsStored};
    SpinEdit edtL3Time{10.5, 0, 10.5, 0.2, "0.0 S", timeAsStored};
    SpinEdit edtL1PWM{60, 29, 100, 0.1, "0.0 %", powerAsStored};
    SpinEdit edtL2PWM{40, 29, 100, 0.1, "0.0 %", powerAsStored};
    SpinEdit edtL3PWM{29, 29, 100, 0.1, "0.0 %", powerAsStored};

    Label lbl1{""};  // pulse range; never visible
    Label lbl2{""};  // angle
    Label lbl3{""};  // PWM power
    Label lbl4{""};  // damping
    Label lbl5{""};  // sensitivity
    Label lbl6{""};  // neutral
    Label lbl7{"Lose PPM Protect"};
    Label lbl8{"Level 1: "};
    Label lbl9{"Level 2: "};
    Label lbl10{"Level 3: "};

    // Reactions; the controls call them, the window may call them too.
    void rztrAngleChange();
    void rztrNeutralChange();
    void rztrPWMChange();
    void rztrDampingChange();
    void rztrSensiChange();
    void rztrPPMChange();
    void ckNBClick();
    void ckSSRClick();
    void ckOLproClick();

    // The six overload edits in image order: L1 power, L1 time, L2 power, ...
    SpinEdit* const overloadEdits[6] = {&edtL1PWM, &edtL1Time, &edtL2PWM, &edtL2Time, &edtL3PWM, &edtL3Time};
};

// "Ultra High", "High", "Midium" or "Low": the sensitivity label's word for a
// bar position from 0 to 3.
std::string_view sensitivityWord(int position);

// "PWM Power: 39.2 %" for a bar position, shared by both pages.
std::string pwmPowerText(int position);

}  // namespace servoprog
