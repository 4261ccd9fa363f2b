// Code points as UTF-8, including what a broken device string may hold.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace servoprog {
namespace {

TEST(Utf8, EncodesEachLengthAndReplacesWhatIsNoCharacter) {
    struct Case {
        char32_t code;
        std::string bytes;
    };
    const Case cases[] = {
        {U'A', "A"},
        {0x7F, "\x7F"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},      // a lone surrogate
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},    // past the last code point
    };
    for (const Case& c : cases) {
        std::string out = "x";
        appendUtf8(out, c.code);
        EXPECT_EQ(out, "x" + c.bytes) << std::hex << static_cast<unsigned>(c.code);
    }
}

}  // namespace
}  // namespace servoprog
