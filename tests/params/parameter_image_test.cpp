/*
 * Checks ParameterImage, the fixed-size byte image of the servo's settings: two-byte words stored
 * high byte first and cut to 16 bits, bytes cut to 8, offsets past the end throwing, flags setting
 * and clearing single bits of the flags byte, and fromBuffer copying a whole buffer. It also
 * checks the pulse range modes: each mode's limit pair and text, and the thresholds that map an
 * upper limit back to a standard position.
 */
#include "params/parameter_image.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace servoprog {
namespace {

TEST(ParameterImage, WordsAreBigEndianAndKeepTheirLow16Bits) {
    ParameterImage image;
    // 0x0258 = 600 puts 0x02 at offset 39 and 0x58 at 40.
    image.setWord(39, 0x0258);
    EXPECT_EQ(image.byte(39), 0x02);
    EXPECT_EQ(image.byte(40), 0x58);
    EXPECT_EQ(image.word(39), 600);

    // 0x12345 loses its top bits and keeps 0x2345.
    image.setWord(0, 0x12345);
    EXPECT_EQ(image.word(0), 0x2345);
    // 300 keeps its low 8 bits, 44; -20 wraps to 236.
    image.setByte(4, 300);
    EXPECT_EQ(image.byte(4), 300 - 256);
    image.setByte(15, -20);
    EXPECT_EQ(image.byte(15), 236);
}

TEST(ParameterImage, OffsetsOutsideTheImageThrow) {
    ParameterImage image;
    // word(93) reads offsets 93 and 94, the last byte, while word(94) would need 95. A 94-byte
    // buffer is the wrong size and is refused.
    EXPECT_NO_THROW(image.word(93));
    EXPECT_THROW(image.byte(95), std::out_of_range);
    EXPECT_THROW(image.word(94), std::out_of_range);
    EXPECT_THROW(image.setWord(94, 1), std::out_of_range);
    EXPECT_THROW(ParameterImage::fromBuffer(std::vector<std::uint8_t>(94)), std::invalid_argument);
}

TEST(ParameterImage, FlagsTouchOnlyTheirOwnBit) {
    ParameterImage image;
    image.setByte(offset::kFlags, 0xA5);
    image.setFlag(FLAG_INVERT, true);
    image.setFlag(FLAG_OVERLOAD, false);
    // 0xA5 becomes 0x27: exactly one bit set and one cleared, every other bit left as it was.
    EXPECT_EQ(image.byte(offset::kFlags), 0x27);
    EXPECT_TRUE(image.flag(FLAG_SSR));
    EXPECT_FALSE(image.flag(FLAG_NARROW_BAND));
}

TEST(ParameterImage, BufferRoundTrip) {
    std::vector<std::uint8_t> buffer(kParameterImageSize);
    // i * 7 + 1 gives a distinct byte at each offset, since 7 is odd, so any shift or swap in the
    // copy shows.
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const auto image = ParameterImage::fromBuffer(buffer);
    EXPECT_TRUE(std::equal(image.bytes().begin(), image.bytes().end(), buffer.begin()));
}

struct ModeCase {
    PulseRangeMode mode;
    std::uint16_t upper, lower;
    const char* text;
};

TEST(PulseRangeMode, LimitPairsAndTexts) {
    const ModeCase cases[] = {
        {PulseRangeMode::Standard0, 0x3BD0, 0x0BF6, "500~2500 us"},
        {PulseRangeMode::Standard1, 0x323E, 0x1588, "900~2100 us"},
        {PulseRangeMode::Standard2, 0x2D75, 0x1A51, "1100~1900 us"},
        {PulseRangeMode::NarrowBand, 0x191F, 0x0AC4, "450~1050 us"},
        {PulseRangeMode::Ssr, 0x0B3E, 0x031C, "130~470 us"},
    };
    // Each mode's upper and lower limits and its range text are checked together.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pulseLimits(c.mode).upper, c.upper);
        EXPECT_EQ(pulseLimits(c.mode).lower, c.lower);
        EXPECT_EQ(rangeText(c.mode), c.text);
    }
}

TEST(PulseRangeMode, StandardThresholdsOnTheUpperLimit) {
    const struct {
        std::uint16_t upper;
        int position;
    } cases[] = {{15006, 1}, {15007, 0}, {12280, 2}, {12281, 1}, {0, 2}, {0xFFFF, 0},
                 {15312, 0}, {12862, 1}, {11637, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.upper);
        EXPECT_EQ(standardPositionFor(c.upper), c.position);
    }
    // The first threshold sits at 2450 us: 15006 converts to about 2449.96, 15007 to about
    // 2450.12.
    EXPECT_NEAR(pulseLimitMicroseconds(15006), 2449.96, 0.005);
    EXPECT_NEAR(pulseLimitMicroseconds(15007), 2450.12, 0.005);
}

}  // namespace
}  // namespace servoprog
