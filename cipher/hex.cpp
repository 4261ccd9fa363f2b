// TXAes's HexToStr (text from bytes) and StrToHex (bytes from text),
// whatever their names suggest.
#include "Xaes.h"

#include "base/hex_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace cipher {

char* TXAes::HexToStr(const std::uint8_t* bytes, char* text, int count) {
    const std::string digits = servoprog::bytesToHex({bytes, static_cast<std::size_t>(std::max(count, 0))});
    std::memcpy(text, digits.c_str(), digits.size() + 1);  // and the zero byte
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
