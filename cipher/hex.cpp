// Hexadecimal text: the shared helpers, and TXAes's HexToStr (text from
// bytes) and StrToHex (bytes from text), whatever their names suggest.
#include "Xaes.h"
#include "hex_text.h"

#include <cstdint>

namespace cipher {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string BytesToHex(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(2 * bytes.size());
    for (std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> HexToBytes(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

char* TXAes::HexToStr(const std::uint8_t* bytes, char* text, int count) {
    char* p = text;
    for (int i = 0; i < count; ++i) {
        *p++ = kDigits[bytes[i] >> 4];
        *p++ = kDigits[bytes[i] & 0x0F];
    }
    *p = '\0';
    return text;
}

bool TXAes::StrToHex(const char* text, int textLength, std::uint8_t* bytes, int count) {
    const std::int64_t digits = 2 * std::int64_t{count};
    if (textLength < 0 || textLength > digits) return false;
    const std::int64_t missing = digits - textLength;
    // A short text supplies the low-order digits; the missing leading ones are zero.
    auto digit = [&](std::int64_t i) { return i < missing ? 0 : HexDigitValue(text[i - missing]); };
    for (int i = 0; i < textLength; ++i) {
        if (HexDigitValue(text[i]) < 0) return false;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(16 * digit(2 * i) + digit(2 * i + 1));
    }
    return true;
}

}  // namespace cipher
