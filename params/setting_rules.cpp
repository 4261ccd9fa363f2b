/*
 * Applies one setting change to a Settings copy the way the form's controls react. accepted()
 * checks and clamps the value, change() stores it and marks its label written, and the three
 * pulse-range settings trigger follow-on reactions that can call change() again for the angle or
 * the other box.
 */
#include "setting_rules.h"

#include "conversions.h"
#include "decimal_text.h"
#include "setting_registry.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace servoprog {
namespace {

// The value the control of `entry` holds when given `value`.
double accepted(const Setting& entry, double value) {
    const std::string name(entry.name);
    if (!std::isfinite(value)) throw std::invalid_argument(name + " takes a finite number");
    switch (entry.kind) {
    case SettingKind::LevelTime:
    case SettingKind::LevelPower:
        return value;
    case SettingKind::Flag:
        if (value != 0 && value != 1) throw std::invalid_argument(name + " takes 0 or 1");
        return value;
    case SettingKind::Range:
    case SettingKind::Choice:
        break;
    }
    // The whole-number check comes before the clamp, so 300.5 for Angle throws while 300 becomes
    // 255.
    if (value != std::trunc(value)) throw std::invalid_argument(name + " takes a whole number");
    if (entry.kind == SettingKind::Range) return std::clamp(value, entry.min, entry.max);
    // A choice is not clamped: -1, or an index equal to the word count, throws.
    if (value < 0 || value >= static_cast<double>(entry.words.size()))
        throw std::out_of_range(name + " has no item " + formatFixed(value, 0));
    return value;
}

void change(Settings& settings, SettingId id, double value);

// The reaction of a pulse-range mode box whose state has just changed.
void modeBoxChanged(Settings& settings, SettingId box, SettingId other, PulseRangeMode mode) {
    // The nested change stores 0 and comes back here with the other box still checked; that second
    // change finds 0 stored and returns, so the angle stays.
    if (settings.checked(other)) {
        change(settings, box, 0);
        return;
    }
    const int angle = settings.position(SettingId::Angle);
    int rescaled = 0;
    if (settings.checked(box)) {
        settings.rangeLabelMode = mode;
        // Angle 101 checked becomes 50; unchecked it returns as 100.
        rescaled = mode == PulseRangeMode::NarrowBand ? angle / 2
                                                      : static_cast<int>(std::trunc(angle / kSsrAngleScale));
    } else {
        settings.rangeLabelMode = standardMode(settings.position(SettingId::StandardRange));
        rescaled = mode == PulseRangeMode::NarrowBand ? angle * 2
                                                      : static_cast<int>(std::trunc(angle * kSsrAngleScale));
    }
    // Through change, so a doubled angle over 255 is clamped and the angle's label is marked
    // written.
    change(settings, SettingId::Angle, rescaled);
}

void change(Settings& settings, SettingId id, double value) {
    const Setting& entry = setting(id);
    value = accepted(entry, value);
    // An equal value returns before its label is marked, starting no reaction.
    if (value == settings[id]) return;
    settings.values[indexOf(id)] = value;
    if (!entry.label.control.empty()) settings.labelWritten[indexOf(id)] = true;
    switch (id) {
    case SettingId::StandardRange:
        settings.rangeLabelMode = standardMode(settings.position(id));
        break;
    case SettingId::NarrowBand:
        modeBoxChanged(settings, id, SettingId::Ssr, PulseRangeMode::NarrowBand);
        break;
    case SettingId::Ssr:
        modeBoxChanged(settings, id, SettingId::NarrowBand, PulseRangeMode::Ssr);
        break;
    default:
        break;
    }
}

}  // namespace

Settings withChange(Settings settings, SettingId id, double value) {
    change(settings, id, value);
    return settings;
}

}  // namespace servoprog
