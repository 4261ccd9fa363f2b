// The key of the firmware packages (*.sfw) and the parser for a key given as
// hexadecimal text, shared by every command that reads or makes packages.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace cipher {

// AES-128: 16 bytes, each 0x5A. Packages are made with it unless the user
// gives another key.
inline constexpr std::array<std::uint8_t, 16> kFirmwarePackageKey = {
    0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A};

// 32, 48 or 64 hexadecimal digits (either case, nothing else) become a 16-,
// 24- or 32-byte key, first pair first; anything else gives nothing. The
// key's size is the key length to set on TXAes.
std::optional<std::vector<std::uint8_t>> ParsePackageKey(std::string_view hex);

}  // namespace cipher
