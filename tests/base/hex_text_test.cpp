// Bytes as hexadecimal text, the form keys, state files and Intel HEX share.
#include "base/hex_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace servoprog {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(HexText, HexTextRoundTripsAndRefusesWhatIsNotWholeBytes) {
    // All byte values from 0 to 255 in order, so the round trip covers the whole range. The ends
    // of the text show two uppercase digits per byte.
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    const std::string text = bytesToHex(all);
    ASSERT_EQ(text.substr(0, 8), "00010203");
    EXPECT_EQ(text.substr(text.size() - 6), "FDFEFF");
    EXPECT_EQ(hexToBytes(text), all);
    // Decoding takes letters in either case. Empty text gives an empty vector, not a missing
    // value.
    EXPECT_EQ(hexToBytes("aBcD"), (Bytes{0xAB, 0xCD}));
    EXPECT_EQ(hexToBytes(""), Bytes{});
    // An odd length, a non-digit on either side, a space, a prefix or a sign each give an empty
    // optional.
    for (const char* bad : {"A", "ABC", "0G", "G0", " 00", "0x00", "-1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(hexToBytes(bad).has_value());
    }
    // For each char from 1 to 126, the value is non-negative exactly for 0-9, a-f and A-F.
    for (char c = 1; c < 127; ++c) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        EXPECT_EQ(hexDigitValue(c) >= 0, digit) << c;
    }
}

}  // namespace
}  // namespace servoprog
