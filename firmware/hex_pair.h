// Hex pair conversion for firmware listing lines.
//
// A pair is the one or two characters at a 1-based position of a line (fewer
// when the line ends there), read as hexadecimal. Callers rely on the error
// text "'$XY' is not a valid integer value" to name exactly the characters
// that were read, with the "$" hexadecimal mark in front.
#pragma once

#include "base/error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace servoprog {

// A pair that is empty or holds a character other than a hexadecimal digit.
using ConversionError = ErrorOf<ErrorKind::Conversion>;

// The byte written by the characters at `position` and `position + 1`
// (1-based), upper or lower case; a lone last digit stands for itself.
// Throws ConversionError.
std::uint8_t hexPair(std::string_view line, std::size_t position);

}  // namespace servoprog
