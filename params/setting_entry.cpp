/*
 * Rounds overload-level values to what the servo keeps, via timeAsStored and powerAsStored, and
 * builds the typed and stepped results on that rounding; other kinds pass through.
 */
#include "setting_entry.h"

#include "conversions.h"
#include "decimal_text.h"

#include <algorithm>

namespace servoprog {

double storedValue(const Setting& setting, double value) {
    switch (setting.kind) {
    case SettingKind::LevelTime: return timeAsStored(value);
    case SettingKind::LevelPower: return powerAsStored(value);
    default: return value;
    }
}

double enteredValue(const Setting& setting, double current, double typed) {
    if (typed < setting.min || typed > setting.max) return current;
    const int decimals = setting.shown.decimals;
    // Text is compared at the form's decimals, so retyping the shown text keeps current, but only
    // when current is itself a kept value.
    if (storedValue(setting, current) == current && formatFixed(typed, decimals) == formatFixed(current, decimals))
        return current;
    return storedValue(setting, typed);
}

double steppedValue(const Setting& setting, double current, int steps) {
    if (steps == 0) return current;
    const double held = storedValue(setting, current);
    double next = current;
    do {
        next = std::clamp(next + steps * setting.step, setting.min, setting.max);
        // Each pass adds one more increment from current until the kept value differs, so power's
        // 0.1 against the servo's 1/255 may take several passes.
        if (storedValue(setting, next) != held) return storedValue(setting, next);
    } while (steps > 0 ? next < setting.max : next > setting.min);
    return current;
}

}  // namespace servoprog
