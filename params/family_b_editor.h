// The family-B parameter page without widgets: inversion, PWM power and the
// ProPTL time. Its labels keep their design captions until their bar first
// changes; nothing runs the reactions at creation. Not copyable or movable.
#pragma once

#include "controls.h"

namespace servoprog {

class FamilyBEditor {
public:
    FamilyBEditor();
    FamilyBEditor(const FamilyBEditor&) = delete;
    FamilyBEditor& operator=(const FamilyBEditor&) = delete;

    TrackBar rztr2{0, 255, 22};     // ProPTL, tenths of a second
    TrackBar rztr3{100, 255, 100};  // PWM power
    CheckBox ck1{"Inversion"};
    Label lbl12{"ProPTL:"};
    Label lbl13{"PWM Power:"};

    void rztr2Change();
    void rztr3Change();
};

}  // namespace servoprog
