// The overload levels' typing and spinning as their spin edits have them.
#pragma once

#include "link/programmer.h"
#include "params/settings.h"


namespace servoprog {

// An overload level typed into its spin edit: refused outside the user range
// (nothing changes), else the value the servo keeps of it; the text shown of
// a kept value, typed back, keeps that value.
void enterSetting(Programmer& programmer, SettingId id, double typed);
// An overload level's spin arrows: `steps` increments, on to the next value
// the servo keeps in that direction.
void stepSetting(Programmer& programmer, SettingId id, int steps);

}  // namespace servoprog
