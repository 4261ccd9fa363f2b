// Moves settings between a ParameterImage and Settings, each setting by its
// entry's ImageField (setting_registry.h), with the rules that span settings
// in settings_codec.cpp.
//
// Show reads the image and changes the settings through the rules
// (setting_rules.h), so the interlock, the labels and the values a show does
// not set (the standard position under narrow band or SSR, the overload
// levels while overload protection is off) end as the form's controls leave
// them. Store writes the settings into the image in place and leaves every
// other byte as it was:
//   family A writes bytes 0-6, 10-12, 15, 17-19, 37 (its own bits only),
//   39-44 and, while overload protection is on, 53-58;
//   family B writes byte 18, bits 0 and 1 of byte 37, and byte 54.
// A store that changes FLAG_INVERT also flips FLAG_TOGGLE. None of them
// validates the image or can fail.
#pragma once

#include "parameter_image.h"
#include "setting_registry.h"
#include "settings.h"

#include <vector>

namespace servoprog {

void ShowFamilyAParameters(Settings& settings, const ParameterImage& image);
void StoreFamilyAParameters(const Settings& settings, ParameterImage& image);
void ShowFamilyBParameters(Settings& settings, const ParameterImage& image);
void StoreFamilyBParameters(const Settings& settings, ParameterImage& image);

// The bits a store writes from `entry`, one of `registry`: its field's, and
// those the rules make it own. The registry keeps them as the entry's `bits`.
std::vector<ImageBits> ownedBits(const Setting& entry, const std::vector<Setting>& registry);

}  // namespace servoprog
