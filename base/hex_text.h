// Bytes as hexadecimal text, the way keys, state files and Intel HEX records
// spell them: two digits a byte, first byte first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace servoprog {

// 0 to 15 for a hexadecimal digit of either case; -1 for any other character.
int hexDigitValue(char c);

// Upper-case digits.
std::string bytesToHex(std::span<const std::uint8_t> bytes);

// Digits of either case; nothing unless every character is a digit and
// there is an even number of them.
std::optional<std::vector<std::uint8_t>> hexToBytes(std::string_view text);

}  // namespace servoprog
