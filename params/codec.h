// Moves parameters between a ParameterImage and an editor.
//
// Show reads the image and sets the editor's controls (so their reactions run
// as for a user change); Store writes the editor's values into the image in
// place and leaves every other byte as it was:
//   family A writes bytes 0-6, 10-12, 15, 17-19, 37 (its own bits only),
//   39-44 and, while overload protection is on, 53-58;
//   family B writes byte 18, bits 0 and 1 of byte 37, and byte 54.
// A store that changes FLAG_INVERT also flips FLAG_TOGGLE. None of them
// validates the image or can fail.
#pragma once

#include "family_a_editor.h"
#include "family_b_editor.h"
#include "parameter_image.h"

namespace servoprog {

void ShowFamilyAParameters(FamilyAEditor& editor, const ParameterImage& image);
void StoreFamilyAParameters(const FamilyAEditor& editor, ParameterImage& image);
void ShowFamilyBParameters(FamilyBEditor& editor, const ParameterImage& image);
void StoreFamilyBParameters(const FamilyBEditor& editor, ParameterImage& image);

}  // namespace servoprog
