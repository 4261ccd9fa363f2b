// What servoctl shows of the settings and how it edits them, shared by the
// commands that handle parameters (svo files, servo read and write). Names,
// ranges, words and units come from the settings registry
// (params/setting_registry.h).
//
// Setting names and value forms, family A:
//   angle 0..255, neutral -128..127, pwm 100..255, damping 50..600,
//   sensitivity 0..3 (Ultra High, High, Midium or medium, Low),
//   standard_range 0..2 (500~2500 us, 900~2100 us, 1100~1900 us, the unit
//   optional) (whole numbers, the bars' positions, or the names given);
//   narrow_band, ssr, soft_start, inversion, overload: true or false;
//   lost_signal 0..2 (Release, Keep Position, Go Neutral Position; or
//   release, keep, neutral);
//   names compare case-insensitively, '_' or '-' standing for a blank;
//   l1_time, l2_time, l3_time 0..10.5 (seconds), l1_power, l2_power,
//   l3_power 29..100 (percent): numbers with '.' as the point.
// Family B: inversion (true or false), pwm 100..255, proptl 0..255 (tenths of
// a second).
// The JSON object has exactly these keys in this order; values are printed
// as valueText does: the overload levels with three decimals.
#pragma once

#include "params/setting_registry.h"
#include "params/settings.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace servoctl {

// A table of setting name, value and the text the window shows, one per
// line, for the settings of `page`.
void printSettings(std::ostream& out, const servoprog::Settings& settings, servoprog::SettingPage page);
// One JSON object on one line.
void printSettingsJson(std::ostream& out, const servoprog::Settings& settings, servoprog::SettingPage page);

// Applies NAME=VALUE settings of `page` in the order given through `change`,
// which is to apply the rules (withChange), so clamps, interlocks and
// reactions act as for a user's edit; `current` is to show each change once
// `change` returns. Every setting is checked against what a user could enter
// in the window: an unknown name, a malformed or out-of-range value, or a
// change to a control that is disabled at that point throws CommandFailure
// with kExitUsage and a message naming the allowed values. Settings before
// the bad one have been applied by then; callers write nothing when this
// throws. Returns a note for each number the servo cannot hold, with the
// value it keeps instead: "l1_time=2.0 is stored as 1.938".
using SettingChange = std::function<void(servoprog::SettingId, double)>;
std::vector<std::string> applySettings(const servoprog::Settings& current, servoprog::SettingPage page,
                                       const std::vector<std::string>& settings, const SettingChange& change);
// The same on settings of the caller's own.
std::vector<std::string> applySettings(servoprog::Settings& settings, servoprog::SettingPage page,
                                       const std::vector<std::string>& given);

// Checks NAME=VALUE settings before the servo's family is known: each name
// must be a setting of family A or B and its value one that family's
// setting takes (a name or number in range). Whether a control is enabled
// at that point is left to applySettings. Throws CommandFailure with
// kExitUsage as applySettings does.
void checkSettings(const std::vector<std::string>& settings);

// The words a value of the setting `name` (of either family) may be typed
// as, for completion: true and false for a switch; the names and numbers of
// a setting shown as words, blanks as '_'; every position of a bar of a few;
// nothing for a number to type.
std::vector<std::string> settingValueWords(const std::string& name);

// "angle, neutral, ..." for help texts.
std::string settingNames(servoprog::SettingPage page);

}  // namespace servoctl
