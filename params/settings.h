// The values of both editor pages as one plain value: what the window shows,
// servoctl edits and the codec moves to and from an image. Every setting's
// value is a double: a bar position, an item index or a checked state (0 or
// 1) is a whole number, an overload level the exact double the user or a show
// gave it. The registry (setting_registry.h) says what each one is; the rules
// (setting_rules.h) change them.
#pragma once

#include "parameter_image.h"

#include <array>
#include <cstddef>

namespace servoprog {

// Family A first, then family B, in the order servoctl lists them.
enum class SettingId {
    Angle,
    Neutral,
    Pwm,
    Damping,
    Sensitivity,
    StandardRange,
    NarrowBand,
    Ssr,
    SoftStart,
    Inversion,
    LostSignal,
    Overload,
    L1Time,
    L1Power,
    L2Time,
    L2Power,
    L3Time,
    L3Power,
    FamilyBInversion,
    FamilyBPwm,
    ProPtl,
};
inline constexpr std::size_t kSettingCount = static_cast<std::size_t>(SettingId::ProPtl) + 1;

inline constexpr std::size_t indexOf(SettingId id) { return static_cast<std::size_t>(id); }

struct Settings {
    // The form's values at start, its value labels as its creation leaves them.
    Settings();

    std::array<double, kSettingCount> values{};

    // What the value labels show beyond their setting's value. The hidden
    // range label shows the pulse range last announced: the standard position
    // on any change of it, narrow band or SSR when one is checked. A label
    // keeps its design caption until its setting first changes; the form's
    // creation writes the family-A ones.
    PulseRangeMode rangeLabelMode = PulseRangeMode::Standard0;
    std::array<bool, kSettingCount> labelWritten{};

    double operator[](SettingId id) const { return values[indexOf(id)]; }
    int position(SettingId id) const { return static_cast<int>(values[indexOf(id)]); }
    bool checked(SettingId id) const { return values[indexOf(id)] != 0; }

    friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace servoprog
