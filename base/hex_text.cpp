/*
 * Converts bytes to and from hexadecimal text. bytesToHex looks each nibble up in a table of
 * digits; hexToBytes first checks that the length is even, then reads two characters for each byte
 * through hexDigitValue and gives up at the first non-digit.
 */
#include "hex_text.h"

namespace servoprog {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string bytesToHex(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(2 * bytes.size());
    for (std::uint8_t b : bytes) {
        // High nibble first: the byte 0x3C gives '3' then 'C'.
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> hexToBytes(std::string_view text) {
    // An odd length is refused before the loop, so text[i + 1] always exists.
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

}  // namespace servoprog
