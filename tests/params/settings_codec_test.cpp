/*
 * Tests ShowFamilyAParameters and ShowFamilyBParameters, which read a ParameterImage into
 * Settings, and StoreFamilyAParameters and StoreFamilyBParameters, which write Settings back into
 * a given image in place. Show clamps most values into the ranges the controls take, while
 * overload level values arrive unclamped. Store writes only its own fields and leaves the other
 * bytes of the target as they were. Most tests show an image, perhaps edit with withChange, store,
 * and compare bytes, so they guard the show-then-store round trip; tests with fixed random seeds
 * check the untouched bytes over many images.
 */
#include "params/conversions.h"
#include "params/setting_registry.h"
#include "params/setting_rules.h"
#include "params/settings_codec.h"

#include "random_image.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace servoprog {
namespace {

using testing_support::randomImage;
using Id = SettingId;

// The six overload level settings, which the Overload switch enables and disables together.
constexpr Id kLevels[] = {Id::L1Power, Id::L1Time, Id::L2Power, Id::L2Time, Id::L3Power, Id::L3Time};

// Starts from a default ParameterImage and sets the listed bytes in order, so a later pair for the
// same offset wins.
ParameterImage imageWith(std::initializer_list<std::pair<std::size_t, int>> bytes) {
    ParameterImage image;
    for (const auto& [at, value] : bytes) image.setByte(at, value);
    return image;
}

// An all-zero image clamps Pwm up to 100 and Damping up to 50. Byte 0 gives Neutral -128 and
// sensitivity Ultra High, and an upper limit word of 0 selects StandardRange 2. With the Overload
// bit clear the level settings are disabled and not read, so L1Time keeps the 7.7 set before.
TEST(ShowFamilyA, AllZeroImage) {
    Settings e;
    e = withChange(e, Id::L1Time, 7.7);
    ShowFamilyAParameters(e, ParameterImage{});
    EXPECT_FALSE(e.checked(Id::SoftStart));
    EXPECT_FALSE(e.checked(Id::NarrowBand));
    EXPECT_FALSE(e.checked(Id::Ssr));
    EXPECT_TRUE(isEnabled(e, Id::NarrowBand) && isEnabled(e, Id::Ssr));
    EXPECT_EQ(e.position(Id::StandardRange), 2);
    EXPECT_EQ(labelText(e, Id::StandardRange), "PPM Range: 1100~1900 us");
    EXPECT_FALSE(e.checked(Id::Inversion));
    EXPECT_FALSE(e.checked(Id::Overload));
    for (Id level : kLevels) EXPECT_FALSE(isEnabled(e, level));
    EXPECT_EQ(e[Id::L1Time], 7.7);
    EXPECT_EQ(e.position(Id::LostSignal), 0);
    EXPECT_EQ(e.position(Id::Angle), 0);
    EXPECT_EQ(e.position(Id::Neutral), -128);
    EXPECT_EQ(e.position(Id::Sensitivity), 0);
    EXPECT_EQ(e.position(Id::Pwm), 100);
    EXPECT_EQ(e.position(Id::Damping), 50);
    EXPECT_EQ(labelText(e, Id::Angle), "Servo Angle: 0");
    EXPECT_EQ(labelText(e, Id::Neutral), "Servo Neutral: -128");
    EXPECT_EQ(labelText(e, Id::Sensitivity), "Sensitivity: Ultra High");
}

// Storing the state shown from zeros writes the clamped minimums back. Pwm 100 goes into bytes 17,
// 18 and 19, Damping 50 into the words at 10, 39, 41 and 43, and sensitivity level 0 becomes 0x10
// in byte 12. The zero image therefore does not survive a round trip.
TEST(StoreFamilyA, AllZeroEditorStateIntoAllZeroImage) {
    Settings e;
    ShowFamilyAParameters(e, ParameterImage{});
    ParameterImage image;
    StoreFamilyAParameters(e, image);

    ParameterImage expected = imageWith({{0, 0x2D}, {1, 0x75}, {2, 0x1A}, {3, 0x51}, {12, 0x10}, {15, 80},
                                         {17, 100}, {18, 100}, {19, 100}});
    for (std::size_t at : {10, 39, 41, 43}) expected.setWord(at, 0x0032);
    EXPECT_EQ(image, expected);
}

// Sensitivity is the high nibble minus one, held within 0..3: 0x1F gives 0, 0x2F gives 1, and 0x40
// and 0xF0 both give 3.
TEST(ShowFamilyA, SensitivityFromTheHighNibble) {
    const struct {
        int byte12, level;
    } cases[] = {{0x00, 0}, {0x1F, 0}, {0x2F, 1}, {0x3F, 2}, {0x40, 3}, {0xF0, 3}};
    for (const auto& c : cases) {
        Settings e;
        ShowFamilyAParameters(e, imageWith({{12, c.byte12}}));
        EXPECT_EQ(e.position(Id::Sensitivity), c.level) << c.byte12;
    }
    Settings e;
    ParameterImage image = imageWith({{12, 0x3F}});
    ShowFamilyAParameters(e, image);
    StoreFamilyAParameters(e, image);
    // Store writes level + 1 into the high nibble and clears the low one, so 0x3F comes back as
    // 0x30.
    EXPECT_EQ(image.byte(12), 0x30);
}

// Neutral is byte 6 minus 128, so 0, 128 and 255 show as -128, 0 and 127 and store back unchanged.
TEST(ShowFamilyA, NeutralOffsetRoundTrips) {
    for (const auto& [byte6, shown] : {std::pair{0, -128}, {128, 0}, {255, 127}}) {
        Settings e;
        ParameterImage image = imageWith({{6, byte6}});
        ShowFamilyAParameters(e, image);
        EXPECT_EQ(e.position(Id::Neutral), shown);
        StoreFamilyAParameters(e, image);
        EXPECT_EQ(image.byte(6), byte6);
    }
}

// Byte 19 of 50 shows Pwm clamped up to 100, and word 39 of 1000 shows Damping clamped down to
// 600. Store then writes the clamped value into every copy: all three Pwm bytes and all four
// Damping words.
TEST(ShowFamilyA, ClampedPowerAndDampingAreStoredClamped) {
    Settings e;
    ParameterImage image = imageWith({{19, 50}});
    image.setWord(39, 1000);
    ShowFamilyAParameters(e, image);
    EXPECT_EQ(e.position(Id::Pwm), 100);
    EXPECT_EQ(e.position(Id::Damping), 600);
    StoreFamilyAParameters(e, image);
    for (std::size_t at : {17, 18, 19}) EXPECT_EQ(image.byte(at), 100);
    EXPECT_EQ(image.byte(15), 80);
    for (std::size_t at : {10, 39, 41, 43}) EXPECT_EQ(image.word(at), 600);
}

// Byte 37 carries the mode flags, word 0 the upper pulse limit and byte 4 the angle. With both
// flags set, narrow band wins and SSR stays unchecked. Without a flag, the limit picks the
// standard range: 15007 gives 0 and 15006 gives 1. In the flagged cases StandardRange reads 1 even
// though 15312 is above 15007.
TEST(ShowFamilyA, PulseRangeModes) {
    const struct {
        const char* name;
        int flags;
        std::uint16_t upper;
        bool nb, ssr;
        int ppm;
        const char* label;
    } cases[] = {
        {"narrow band", FLAG_NARROW_BAND, 15312, true, false, 1, "PPM Range: 450~1050 us"},
        {"both bits", FLAG_NARROW_BAND | FLAG_SSR, 15312, true, false, 1, "PPM Range: 450~1050 us"},
        {"ssr", FLAG_SSR, 15312, false, true, 1, "PPM Range: 130~470 us"},
        {"standard 0", 0, 15007, false, false, 0, "PPM Range: 500~2500 us"},
        {"standard 1", 0, 15006, false, false, 1, "PPM Range: 900~2100 us"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings e;
        e = withChange(e, Id::StandardRange, 1);
        ParameterImage image = imageWith({{37, c.flags}, {4, 201}});
        image.setWord(0, c.upper);
        ShowFamilyAParameters(e, image);
        EXPECT_EQ(e.checked(Id::NarrowBand), c.nb);
        EXPECT_EQ(e.checked(Id::Ssr), c.ssr);
        EXPECT_EQ(isEnabled(e, Id::NarrowBand), !c.ssr);
        EXPECT_EQ(isEnabled(e, Id::Ssr), !c.nb);
        EXPECT_EQ(e.position(Id::StandardRange), c.ppm);
        EXPECT_EQ(labelText(e, Id::StandardRange), c.label);
        // The angle byte is shown as 201 in every mode; showing does not rescale it.
        EXPECT_EQ(e.position(Id::Angle), 201);
    }
}

// Showing an image with the other mode flag moves the check straight across. The newly checked box
// is enabled, the other is unchecked and disabled, and the angle byte is taken as it is each time.
TEST(ShowFamilyA, SwitchesBetweenNarrowBandAndSsrImages) {
    Settings e;
    ShowFamilyAParameters(e, imageWith({{37, FLAG_SSR}, {4, 90}}));
    ShowFamilyAParameters(e, imageWith({{37, FLAG_NARROW_BAND}, {4, 90}}));
    EXPECT_TRUE(e.checked(Id::NarrowBand) && isEnabled(e, Id::NarrowBand));
    EXPECT_TRUE(!e.checked(Id::Ssr) && !isEnabled(e, Id::Ssr));
    EXPECT_EQ(e.position(Id::Angle), 90);

    ShowFamilyAParameters(e, imageWith({{37, FLAG_SSR}, {4, 91}}));
    EXPECT_TRUE(e.checked(Id::Ssr) && isEnabled(e, Id::Ssr));
    EXPECT_TRUE(!e.checked(Id::NarrowBand) && !isEnabled(e, Id::NarrowBand));
    EXPECT_EQ(e.position(Id::Angle), 91);
    EXPECT_EQ(labelText(e, Id::Angle), "Servo Angle: 91");
}

// Store writes the chosen mode's flag and clears the other even when the image had both set. It
// then writes the limit words at 0 and 2 for that mode or standard range, and gives byte 5 the
// value of byte 4.
TEST(StoreFamilyA, ModeClearsTheOtherModeBitAndWritesItsLimits) {
    const struct {
        bool nb, ssr;
        int ppm, flags;
        std::uint16_t upper, lower;
    } cases[] = {{true, false, 0, FLAG_NARROW_BAND, 0x191F, 0x0AC4},
                 {false, true, 0, FLAG_SSR, 0x0B3E, 0x031C},
                 {false, false, 1, 0, 0x323E, 0x1588}};
    for (const auto& c : cases) {
        Settings e;
        e = withChange(e, Id::StandardRange, c.ppm);
        e = withChange(e, Id::NarrowBand, c.nb);
        e = withChange(e, Id::Ssr, c.ssr);
        ParameterImage image = imageWith({{37, FLAG_NARROW_BAND | FLAG_SSR}});
        StoreFamilyAParameters(e, image);
        EXPECT_EQ(image.byte(37) & (FLAG_NARROW_BAND | FLAG_SSR), c.flags);
        EXPECT_EQ(image.word(0), c.upper);
        EXPECT_EQ(image.word(2), c.lower);
        EXPECT_EQ(image.byte(5), image.byte(4));
    }
}

// LostSignal indexes 0, 1 and 2 store as no bit, FLAG_LOST_HOLD, and the hold and neutral bits
// together, replacing the neutral-only bit already in the image. Each shows back as its own index.
TEST(StoreFamilyA, LostSignalModes) {
    const struct {
        int index, bits;
    } cases[] = {{0, 0}, {1, FLAG_LOST_HOLD}, {2, FLAG_LOST_HOLD | FLAG_LOST_NEUTRAL}};
    for (const auto& c : cases) {
        Settings e;
        e = withChange(e, Id::LostSignal, c.index);
        ParameterImage image = imageWith({{37, FLAG_LOST_NEUTRAL}});
        StoreFamilyAParameters(e, image);
        EXPECT_EQ(image.byte(37) & 0x60, c.bits);
        ShowFamilyAParameters(e, image);
        EXPECT_EQ(e.position(Id::LostSignal), c.index);
    }
    // The neutral bit alone is none of the three stored patterns, and it shows as index 0.
    Settings e;
    e = withChange(e, Id::LostSignal, 2);
    ShowFamilyAParameters(e, imageWith({{37, FLAG_LOST_NEUTRAL}}));
    EXPECT_EQ(e.position(Id::LostSignal), 0);
}

// With the Overload flag set, level bytes are read without clamping to the user ranges. 153 of 255
// is L1Power 60, time bytes scale by 0.102 so 255 is 26.01 s, and power byte 0 stays 0 though the
// range starts at 29. Because nothing is clamped, store writes bytes 53 to 58 back exactly.
TEST(ShowFamilyA, OverloadValuesArriveUnclampedAndStoreBack) {
    ParameterImage image = imageWith({{37, FLAG_OVERLOAD}, {53, 153}, {54, 14}, {55, 0}, {56, 83}, {57, 255}, {58, 255}});
    Settings e;
    ShowFamilyAParameters(e, image);
    EXPECT_TRUE(e.checked(Id::Overload));
    for (Id level : kLevels) EXPECT_TRUE(isEnabled(e, level));
    EXPECT_EQ(e[Id::L1Power], 60.0);
    EXPECT_EQ(e[Id::L1Time], timeToShow(14));
    EXPECT_EQ(e[Id::L2Power], 0.0);  // below the user range of 29
    EXPECT_EQ(e[Id::L3Time], 255 * 0.102);  // above the user range of 10.5

    ParameterImage stored = image;
    StoreFamilyAParameters(e, stored);
    for (std::size_t at = 53; at <= 58; ++at) EXPECT_EQ(stored.byte(at), image.byte(at)) << at;
}

// With Overload off, show does not read the level bytes, and store neither sets the flag nor
// writes them, so the values 1 to 6 survive. Switching Overload on then stores the values Settings
// already held, 153, 14, 102, 49, 73 and 102, instead of the image's.
TEST(StoreFamilyA, OverloadOffLeavesTheLevelBytes) {
    ParameterImage image = imageWith({{53, 1}, {54, 2}, {55, 3}, {56, 4}, {57, 5}, {58, 6}});
    Settings e;
    ShowFamilyAParameters(e, image);
    ParameterImage stored = image;
    StoreFamilyAParameters(e, stored);
    EXPECT_FALSE(stored.flag(FLAG_OVERLOAD));
    for (std::size_t at = 53; at <= 58; ++at) EXPECT_EQ(stored.byte(at), image.byte(at));

    e = withChange(e, Id::Overload, true);  // the kept design values are stored now
    StoreFamilyAParameters(e, stored);
    EXPECT_TRUE(stored.flag(FLAG_OVERLOAD));
    const int expected[] = {153, 14, 102, 49, 73, 102};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(stored.byte(53 + i), expected[i]) << i;
}

// Bit pair: a change of inversion flips bits 0 and 1; storing it again changes neither.
TEST(Store, InversionFlipsTheToggleBitWithIt) {
    // All four starting combinations of bits 0 and 1 are tried. The second store must not toggle
    // again, so the flip follows a change of the inversion value, not each store.
    for (int start : {0x00, 0x01, 0x02, 0x03}) {
        Settings a;
        Settings b;
        const bool wasInverted = (start & FLAG_INVERT) != 0;
        a = withChange(a, Id::Inversion, !wasInverted);
        b = withChange(b, Id::FamilyBInversion, !wasInverted);
        ParameterImage imageA = imageWith({{37, start}});
        ParameterImage imageB = imageA;
        StoreFamilyAParameters(a, imageA);
        StoreFamilyBParameters(b, imageB);
        // Family A may rewrite other bits of byte 37, so only the pair is compared; family B must
        // leave the rest of that byte alone.
        EXPECT_EQ(imageA.byte(37) & 0x03, start ^ 0x03) << start;
        EXPECT_EQ(imageB.byte(37), start ^ 0x03) << start;
        StoreFamilyAParameters(a, imageA);
        StoreFamilyBParameters(b, imageB);
        EXPECT_EQ(imageA.byte(37) & 0x03, start ^ 0x03) << start;
        EXPECT_EQ(imageB.byte(37), start ^ 0x03) << start;
    }
}

// A family A store over a random target may change only the listed bytes, and while Overload is
// off it may not change the level bytes 53 to 58 either.
TEST(Store, FamilyAChangesNoByteOutsideItsFields) {
    const std::set<std::size_t> written = {0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 15, 17, 18, 19, 37,
                                           39, 40, 41, 42, 43, 44, 53, 54, 55, 56, 57, 58};
    std::mt19937 random(20261213);
    for (int round = 0; round < 200; ++round) {
        const ParameterImage shown = randomImage(random), target = randomImage(random);
        Settings e;
        ShowFamilyAParameters(e, shown);
        ParameterImage stored = target;
        StoreFamilyAParameters(e, stored);
        for (std::size_t at = 0; at < kParameterImageSize; ++at) {
            if (written.contains(at)) continue;
            ASSERT_EQ(stored.byte(at), target.byte(at)) << "round " << round << " byte " << at;
        }
        if (!e.checked(Id::Overload)) {
            for (std::size_t at = 53; at <= 58; ++at) ASSERT_EQ(stored.byte(at), target.byte(at));
        }
        // Bit 0 of byte 37 must be the target's bit 0 toggled exactly when bit 1 changed: the pair
        // rule of the inversion test, checked on random data.
        ASSERT_EQ(stored.byte(37) & 0x01, (target.byte(37) ^ (stored.byte(37) ^ target.byte(37)) >> 1) & 0x01);
    }
}

// A family B store may change only byte 18, byte 54 and the two low bits of byte 37.
TEST(Store, FamilyBChangesOnlyBytes18And54AndTheInversionPair) {
    std::mt19937 random(1213);
    for (int round = 0; round < 200; ++round) {
        const ParameterImage shown = randomImage(random), target = randomImage(random);
        Settings e;
        ShowFamilyBParameters(e, shown);
        ParameterImage stored = target;
        StoreFamilyBParameters(e, stored);
        for (std::size_t at = 0; at < kParameterImageSize; ++at) {
            if (at == 18 || at == 54) continue;
            const int mask = at == 37 ? 0xFC : 0xFF;
            ASSERT_EQ(stored.byte(at) & mask, target.byte(at) & mask) << "round " << round << " byte " << at;
        }
        // Byte 18 is the shown value raised to at least 100, and byte 54 is copied unchanged from
        // the shown image.
        EXPECT_EQ(stored.byte(18), std::max<int>(shown.byte(18), 100));
        EXPECT_EQ(stored.byte(54), shown.byte(54));
    }
}

// A read and a write without edits must leave the servo as it was.
TEST(ShowThenStore, LeavesEveryPowerAndTimeByteUnchanged) {
    // Every byte value 0..255, with its complement in the other level bytes, goes through show and
    // store with Overload on. Each level byte must come back unchanged, so the time and power
    // conversions must invert exactly.
    for (int b = 0; b < 256; ++b) {
        ParameterImage image = imageWith({{37, FLAG_OVERLOAD}, {53, b}, {54, b}, {55, 255 - b}, {56, 255 - b}, {57, b}, {58, b}});
        Settings e;
        ShowFamilyAParameters(e, image);
        ParameterImage stored = image;
        StoreFamilyAParameters(e, stored);
        for (std::size_t at = 53; at <= 58; ++at) ASSERT_EQ(stored.byte(at), image.byte(at)) << "byte " << at << " value " << b;
    }
}

// Showing 100 and 22 leaves both family B labels as bare captions. The second image changes ProPtl
// from 22 to 0, and its label then gains the value; byte 18 of 40 is clamped to 100, so store
// writes 100 and leaves the flag byte as it was read.
TEST(ShowFamilyB, ValuesAndClamping) {
    Settings e;
    ShowFamilyBParameters(e, imageWith({{18, 100}, {54, 22}}));
    EXPECT_EQ(labelText(e, Id::FamilyBPwm), "PWM Power:");  // bars did not move
    EXPECT_EQ(labelText(e, Id::ProPtl), "ProPTL:");

    ParameterImage image = imageWith({{18, 40}, {54, 0}, {37, FLAG_INVERT | FLAG_SSR}});
    ShowFamilyBParameters(e, image);
    EXPECT_TRUE(e.checked(Id::FamilyBInversion));
    EXPECT_EQ(e.position(Id::FamilyBPwm), 100);
    EXPECT_EQ(e.position(Id::ProPtl), 0);
    EXPECT_EQ(labelText(e, Id::ProPtl), "ProPTL: 0.0 s");
    StoreFamilyBParameters(e, image);
    EXPECT_EQ(image.byte(18), 100);
    EXPECT_EQ(image.byte(37), FLAG_INVERT | FLAG_SSR);
}

}  // namespace
}  // namespace servoprog
