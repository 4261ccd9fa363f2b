// Every read and change of the Programmer's editable values and servo
// information lines that the browser edition makes, in one place: the
// Programmer is moving from its two editors and labels to one Settings value
// and plain lines, and only this file knows which it holds.
#pragma once

#include "link/programmer.h"
#include "params/settings.h"

#include <string>

namespace servoprog {

// The servo information lines under the form's names for their labels.
struct ServoInfoText {
    std::string cxlblServoName, cxlblManuf, cxlblFirm;  // the family-A page
    std::string cxlbl5, cxlbl6, cxlbl7;                 // the family-B page
};

ServoInfoText servoInfoText(const Programmer& programmer);

// What both editor pages hold now, with the value labels they show.
Settings currentSettings(const Programmer& programmer);

// A change as the setting's control makes it, with every consequence
// (withChange, setting_rules.h). Throws as withChange does; nothing changes
// then.
void changeSetting(Programmer& programmer, SettingId id, double value);

// An overload level typed into its spin edit: refused outside the user range
// (nothing changes), else the value the servo keeps of it; the text shown of
// a kept value, typed back, keeps that value.
void enterSetting(Programmer& programmer, SettingId id, double typed);
// An overload level's spin arrows: `steps` increments, on to the next value
// the servo keeps in that direction.
void stepSetting(Programmer& programmer, SettingId id, int steps);

}  // namespace servoprog
