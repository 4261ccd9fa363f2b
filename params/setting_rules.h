// How a change to one setting plays out, as the form's controls and their
// reactions have it:
//   - a range value is clamped to min..max and counts only if it differs;
//     then the value label follows (the hidden range label shows the
//     standard position, whatever mode is checked);
//   - a flag reacts to every change of its state, a program's as much as a
//     user's, enabled or not. Narrow band and SSR exclude each other: checking
//     one while the other is checked unchecks it again at once, the angle
//     unchanged. Checking narrow band halves the angle (integer division),
//     unchecking it doubles it; checking SSR divides the angle by the double
//     nearest 2.47, unchecking multiplies by it, both truncated toward zero;
//     the clamp keeps the angle at 255 at most. Checking or unchecking writes
//     the mode's range (or the standard one) into the hidden range label;
//   - a choice takes an index of its words only;
//   - an overload level keeps the exact double it is given.
// Whether a control is enabled follows from the values (isEnabled in
// setting_registry.h), so the rules only change values and labels.
#pragma once

#include "settings.h"

namespace servoprog {

// `settings` after setting `id` to `value` and every consequence of it.
// Throws std::invalid_argument for a value that is not finite, or not a whole
// number for a range or choice, or not 0 or 1 for a flag; std::out_of_range
// for a choice outside its words. Either way nothing changes.
Settings withChange(Settings settings, SettingId id, double value);

}  // namespace servoprog
