// Hexadecimal text of TXAes and the package key parser.
#include "cipher/Xaes.h"
#include "cipher/package_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cipher {
namespace {

using Bytes = std::vector<std::uint8_t>;

// HexToStr returns its output pointer. A count of zero or below writes only the terminator.
TEST(CipherHex, HexToStrWritesUpperCaseDigitsAndATerminator) {
    struct Case {
        Bytes bytes;
        int count;
        std::string text;
    };
    const Case cases[] = {
        {{0x00, 0xAB, 0x5F}, 3, "00AB5F"},
        {{0x01, 0x23, 0x45, 0x67, 0x89, 0xCD, 0xEF}, 7, "0123456789CDEF"},
        {{0xFF}, 0, ""},
        {{0xFF}, -4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The buffer is filled with '#' and is longer than needed, so a write past the terminator
        // shows up.
        std::string buffer(2 * c.bytes.size() + 4, '#');
        EXPECT_EQ(TXAes::HexToStr(c.bytes.data(), buffer.data(), c.count), buffer.data());
        EXPECT_EQ(buffer.substr(0, c.text.size()), c.text);
        EXPECT_EQ(buffer[c.text.size()], '\0');
        EXPECT_EQ(buffer[c.text.size() + 1], '#');  // nothing past the terminator
    }
}

// Fewer digits than twice the count become the low-order digits with zeros in front: "abc" into
// two bytes gives 0A BC, and "" into three gives 00 00 00.
TEST(CipherHex, StrToHexReadsTheLowOrderDigitsOrWritesNothing) {
    struct Case {
        std::string text;  // may hold a zero byte: its size is the length given
        int count;
        bool converted;
        Bytes bytes;  // expected buffer afterwards (0xEE = untouched)
    };
    // More digits than fit ("12345" into two bytes), any non-hexadecimal character (including a
    // zero byte within the given length, a space or a sign), or any digit with a count of zero
    // leave the buffer untouched and return false.
    const Case cases[] = {
        {"abc", 2, true, {0x0A, 0xBC, 0xEE}},
        {"12345", 2, false, {0xEE, 0xEE, 0xEE}},
        {"1G", 1, false, {0xEE, 0xEE, 0xEE}},
        {"", 3, true, {0x00, 0x00, 0x00}},
        {"00aB5f", 3, true, {0x00, 0xAB, 0x5F}},
        {"7", 1, true, {0x07, 0xEE, 0xEE}},
        {std::string("1\0", 2), 1, false, {0xEE, 0xEE, 0xEE}},
        {"12 4", 2, false, {0xEE, 0xEE, 0xEE}},
        {"+1", 1, false, {0xEE, 0xEE, 0xEE}},
        {"", 0, true, {0xEE, 0xEE, 0xEE}},
        {"1", 0, false, {0xEE, 0xEE, 0xEE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " count " + std::to_string(c.count));
        // 0xEE marks bytes the call did not write.
        Bytes buffer(3, 0xEE);
        EXPECT_EQ(TXAes::StrToHex(c.text.data(), static_cast<int>(c.text.size()), buffer.data(), c.count),
                  c.converted);
        EXPECT_EQ(buffer, c.bytes);
    }
}

TEST(CipherHex, StrToHexRefusesANegativeLength) {
    Bytes buffer(2, 0xEE);
    // A negative text length is refused, and nothing is written.
    EXPECT_FALSE(TXAes::StrToHex("12", -1, buffer.data(), 2));
    EXPECT_EQ(buffer, Bytes(2, 0xEE));
}

TEST(CipherHex, RoundTripOfEveryByteValue) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    // Room for 512 digits and the terminator.
    std::string text(513, '\0');
    TXAes::HexToStr(all.data(), text.data(), 256);
    Bytes back(256);
    ASSERT_TRUE(TXAes::StrToHex(text.data(), 512, back.data(), 256));
    EXPECT_EQ(back, all);
}

// The built-in key is sixteen bytes of 0x5A, the same as kKey in the container tests.
TEST(CipherPackageKey, DefaultIsSixteenTimesFiveA) {
    EXPECT_EQ(Bytes(kFirmwarePackageKey.begin(), kFirmwarePackageKey.end()), Bytes(16, 0x5A));
}

// A refused key says why: a wrong length as such (33 digits are not "not
// hexadecimal"), a stray character as not hexadecimal.
TEST(CipherPackageKey, ParsesOnlyWholeAesKeys) {
    struct Case {
        std::string hex;
        std::string refusal;  // empty: parsed
    };
    // 32 digits in mixed case for the bytes 00 to 0F; appending 16 or 32 more digits gives the 24-
    // and 32-byte keys.
    const std::string k16 = "000102030405060708090a0B0c0D0e0F";
    // The length is judged before the characters: k16 + "zz" is 34 characters and is refused for
    // its length, though 'z' is not hexadecimal, while 'g' in a string of the right length is
    // refused as not hexadecimal.
    const Case cases[] = {
        {k16, ""},
        {k16 + "1011121314151617", ""},
        {k16 + k16, ""},
        {"", "must be 32, 48 or 64 hexadecimal digits, not 0"},
        {k16.substr(1), "must be 32, 48 or 64 hexadecimal digits, not 31"},
        {k16 + "1", "must be 32, 48 or 64 hexadecimal digits, not 33"},
        {k16 + "10111213", "must be 32, 48 or 64 hexadecimal digits, not 40"},
        {k16 + k16 + "00", "must be 32, 48 or 64 hexadecimal digits, not 66"},
        {k16 + "zz", "must be 32, 48 or 64 hexadecimal digits, not 34"},
        {'g' + k16.substr(1), "is not hexadecimal"},
        {k16.substr(0, 31) + " ", "is not hexadecimal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        try {
            const std::vector<std::uint8_t> key = parsePackageKey(c.hex);
            ASSERT_EQ(c.refusal, "");
            ASSERT_EQ(key.size(), c.hex.size() / 2);
            for (std::size_t i = 0; i < key.size(); ++i)
                EXPECT_EQ(key[i], std::stoi(c.hex.substr(2 * i, 2), nullptr, 16)) << i;
        } catch (const PackageKeyError& e) {
            EXPECT_EQ(std::string(e.what()), c.refusal);
            // Besides the message, the error carries the PackageKey kind.
            EXPECT_EQ(e.kind(), servoprog::ErrorKind::PackageKey);
        }
    }
}

}  // namespace
}  // namespace cipher
