/*
 * Family-B reactions rewrite each bar's label; rztr2 at position 22 shows "ProPTL: 2.2 s".
 */
#include "family_b_editor.h"

#include "conversions.h"
#include "family_a_editor.h"

namespace servoprog {

FamilyBEditor::FamilyBEditor() {
    rztr2.onChange = [this] { rztr2Change(); };
    rztr3.onChange = [this] { rztr3Change(); };
}

void FamilyBEditor::rztr2Change() {
    lbl12.setText("ProPTL: " + formatFixed(rztr2.position() * kProPtlSecondsPerStep, 1) + " s");
}

void FamilyBEditor::rztr3Change() { lbl13.setText(pwmPowerText(rztr3.position())); }

}  // namespace servoprog
