// The key of the firmware packages (*.sfw) and the one parser for a key given
// as hexadecimal text, shared by every face that reads or makes packages.
#pragma once

#include "base/error.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace cipher {

// AES-128: 16 bytes, each 0x5A. Packages are made with it unless the user
// gives another key.
inline constexpr std::array<std::uint8_t, 16> kFirmwarePackageKey = {
    0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A};

// A key given as text of another length or with a character that is no
// hexadecimal digit. Its message says which, worded to follow the name of
// what held the text: "must be 32, 48 or 64 hexadecimal digits, not 33" or
// "is not hexadecimal".
using PackageKeyError = servoprog::ErrorOf<servoprog::ErrorKind::PackageKey>;

// 32, 48 or 64 hexadecimal digits (either case, nothing else) become a 16-,
// 24- or 32-byte key, first pair first; the key's size is the key length to
// set on TXAes. Anything else throws PackageKeyError, the length judged first.
std::vector<std::uint8_t> parsePackageKey(std::string_view hex);

}  // namespace cipher
