// TXAes's HexToStr (text from bytes) and StrToHex (bytes from text),
// whatever their names suggest.
#include "Xaes.h"

#include "base/hex_text.h"

#include <cstdint>

namespace cipher {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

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
    auto digit = [&](std::int64_t i) { return i < missing ? 0 : servoprog::hexDigitValue(text[i - missing]); };
    for (int i = 0; i < textLength; ++i) {
        if (servoprog::hexDigitValue(text[i]) < 0) return false;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(16 * digit(2 * i) + digit(2 * i + 1));
    }
    return true;
}

}  // namespace cipher
