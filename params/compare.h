// What differs between two parameter images, in the editor's terms first.
//
// Each image is shown into Settings of its own (fresh ones, so no value
// outlasts an earlier show) and the values of the family's page are compared
// as servoctl prints them (valueText, setting_registry.h), so two images
// differ in a setting exactly when the editor would show them differently. Then the bytes: a byte is listed when
// it differs in bits that no differing setting is stored into. Bytes no
// setting covers (the name, the date, bytes the family leaves alone) are
// thus always listed, and so are differences the editor cannot show: a low
// nibble of the sensitivity byte, a damping word beyond the bar's range,
// overload levels while both switches are off, a copy byte (5, 15, 17, 18,
// the damping sets 1, 3, 4) that disagrees with what the editor reads.
//
// So a diff is empty exactly when the two images are equal, byte for byte:
// the same comparison serves a verify after a Write (what was sent against
// what was read back) and a diff of two files or a file and a servo.
#pragma once

#include "parameter_image.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace servoprog {

struct SettingDifference {
    std::string name;  // as servoctl spells it: "angle", "l1_power" ...
    std::string valueA;
    std::string valueB;  // both as servoctl prints them (setting_registry.h)
    std::string unit;    // empty where the value has none
    friend bool operator==(const SettingDifference&, const SettingDifference&) = default;
};

struct ByteDifference {
    std::size_t offset;
    std::uint8_t a;
    std::uint8_t b;
    friend bool operator==(const ByteDifference&, const ByteDifference&) = default;
};

struct ImageDiff {
    std::vector<SettingDifference> settings;  // in the registry's order
    std::vector<ByteDifference> bytes;        // by offset
    bool empty() const { return settings.empty() && bytes.empty(); }
};

ImageDiff compareFamilyA(const ParameterImage& a, const ParameterImage& b);
ImageDiff compareFamilyB(const ParameterImage& a, const ParameterImage& b);
// For a family no editor reads (family C, or none known): every differing byte.
ImageDiff compareBytes(const ParameterImage& a, const ParameterImage& b);

}  // namespace servoprog
