// What a user's entry or spin step gives an overload level, whose value the
// servo keeps in steps (0.102 s, 1/255 of full power) coarser than the
// field's: the field shows what a Write stores, so a store of the shown value
// gives the same byte. Other settings keep what they are given.
#pragma once

#include "setting_registry.h"

namespace servoprog {

// What the servo keeps of `value`: what a read shows once it is stored.
double storedValue(const Setting& setting, double value);

// The value after the user typed `typed` into a field holding `current`:
// outside min..max it is refused (current stays); otherwise what the servo
// keeps of it. The shown text of a kept value, typed back, keeps that value
// (10.4 S of a kept 10.404 would otherwise be stored as 10.302).
double enteredValue(const Setting& setting, double current, double typed);

// The value after `steps` increments up (negative: down) from `current`,
// going on to the next value the servo keeps in that direction, so an
// increment finer than the servo's step still moves; it stops at min and max.
double steppedValue(const Setting& setting, double current, int steps);

}  // namespace servoprog
