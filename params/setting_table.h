// The editors' settings as servoctl names them: for each, the control it goes
// through, the unit of its value, and the image bits a store writes from it
// (those from the settings registry, setting_registry.h).
//
// Family A, in this order:
//   name            control       unit    bits it is stored into
//   angle           rztrAngle             bytes 4, 5
//   neutral         rztrNeutral           byte 6
//   pwm             rztrPWM       1/255   bytes 15, 17, 18, 19
//   damping         rztrDamping           words 10-11, 39-40, 41-42, 43-44
//   sensitivity     rztrSensi             byte 12
//   standard_range  rztrPPM               words 0-1, 2-3
//   narrow_band     ckNB                  words 0-1, 2-3; FLAG_NARROW_BAND
//   ssr             ckSSR                 words 0-1, 2-3; FLAG_SSR
//   soft_start      ckSoftStart           FLAG_SOFT_START
//   inversion       ckInv                 FLAG_INVERT, FLAG_TOGGLE
//   lost_signal     cbbLostPPM            FLAG_LOST_HOLD, FLAG_LOST_NEUTRAL
//   overload        ckOLpro               FLAG_OVERLOAD; bytes 53-58
//   l1_time         edtL1Time     s       byte 54
//   l1_power        edtL1PWM      %       byte 53
//   l2_time, l2_power, l3_time, l3_power  as level 1, bytes 56, 55, 58, 57
// Family B:
//   inversion       ck1                   FLAG_INVERT, FLAG_TOGGLE
//   pwm             rztr3         1/255   byte 18
//   proptl          rztr2         0.1 s   byte 54
// Settings share bits where one store step writes them for several controls
// (the pulse limits for the three range settings; bytes 53-58 for the
// overload switch and the level that owns each). Together the bits are
// exactly what the codec's stores write (codec.h).
//
// Values as text, as servoctl prints them: a track bar's position and a list's
// item index in decimal, a check box as true or false, a spin edit's double
// with the digits of its unit after the '.' (unitText). Each text is also a
// JSON value.
#pragma once

#include "decimal_text.h"
#include "family_a_editor.h"
#include "family_b_editor.h"
#include "parameter_image.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace servoprog {

template <class Editor>
struct EditorSetting {
    std::string_view name;
    std::variant<TrackBar Editor::*, CheckBox Editor::*, ComboBox Editor::*, SpinEdit Editor::*> control;
    std::string_view unit;  // empty for positions, switches and list items
    std::vector<ImageBits> storedInto;
};

const std::vector<EditorSetting<FamilyAEditor>>& familyASettings();
const std::vector<EditorSetting<FamilyBEditor>>& familyBSettings();

// The digits after the point that the registry prints a value in `unit`
// with (setting_registry.h); none for a unit no setting there has.
int unitDecimals(std::string_view unit);
// `value` with unitDecimals(unit) digits after a '.'.
std::string unitText(double value, std::string_view unit);

std::string settingValueText(const FamilyAEditor& editor, const EditorSetting<FamilyAEditor>& setting);
std::string settingValueText(const FamilyBEditor& editor, const EditorSetting<FamilyBEditor>& setting);

}  // namespace servoprog
