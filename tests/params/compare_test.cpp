// The registry's bits against the codec they describe, and the diff built on them.
#include "params/compare.h"
#include "params/setting_registry.h"
#include "params/settings_codec.h"

#include "random_image.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <random>

namespace servoprog {
namespace {

using testing_support::randomImage;

// Pairs a setting page with the function that fills Settings from an image for it, so one test
// body can check both families.
struct Page {
    const char* name;
    SettingPage page;
    void (*show)(Settings&, const ParameterImage&);
};
void PrintTo(const Page& page, std::ostream* out) { *out << page.name; }

const Page kFamilyA{"family_a", SettingPage::FamilyA, &ShowFamilyAParameters};
const Page kFamilyB{"family_b", SettingPage::FamilyB, &ShowFamilyBParameters};

// The page's values as servoctl prints them.
std::vector<std::string> values(const Settings& settings, SettingPage page) {
    std::vector<std::string> texts;
    // Follows settingsOf's order, so two pages' texts compare position by position.
    for (const Setting* entry : settingsOf(page)) texts.push_back(valueText(*entry, settings[entry->id]));
    return texts;
}

// Bits no setting of the page is stored into.
std::array<std::uint8_t, kParameterImageSize> uncovered(SettingPage page) {
    // Starts with every bit free and clears each setting's mask at its offset. A byte left at 0 is
    // fully owned by settings, and 0xFF means no setting touches it.
    std::array<std::uint8_t, kParameterImageSize> free;
    free.fill(0xFF);
    for (const Setting* entry : settingsOf(page))
        for (const ImageBits& bits : entry->bits) free[bits.offset] &= static_cast<std::uint8_t>(~bits.mask);
    return free;
}

class RegistryBits : public ::testing::TestWithParam<Page> {};

// Bits no setting covers are not read either: changing them changes no value.
TEST_P(RegistryBits, AShowReadsNothingOutsideTheSettingsBits) {
    const Page& page = GetParam();
    const auto free = uncovered(page.page);
    // Fixed seed, so a failure reproduces with the same images.
    std::mt19937 random(1208);
    for (int round = 0; round < 20; ++round) {
        const ParameterImage image = randomImage(random);
        Settings plain;
        page.show(plain, image);
        for (std::size_t at = 0; at < kParameterImageSize; ++at) {
            // Fully covered bytes have no free bit to flip.
            if (free[at] == 0) continue;
            ParameterImage changed = image;
            // XOR with the free mask flips exactly the uncovered bits. For family B's byte 37,
            // with mask 0xFC, that is every bit but the lowest two.
            changed.setByte(at, image.byte(at) ^ free[at]);
            Settings shown;
            page.show(shown, changed);
            ASSERT_EQ(values(shown, page.page), values(plain, page.page)) << "byte " << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, RegistryBits, ::testing::Values(kFamilyA, kFamilyB),
                         [](const ::testing::TestParamInfo<Page>& param) { return std::string(param.param.name); });

// Together the settings cover exactly what the stores write.
TEST(RegistryBits, CoverTheCodecsFields) {
    const auto freeA = uncovered(SettingPage::FamilyA);
    for (std::size_t at = 0; at < kParameterImageSize; ++at) {
        // Family A owns whole bytes only: each listed byte must be fully covered and every other
        // byte fully free.
        const bool written = at <= 6 || (at >= 10 && at <= 12) || at == 15 || (at >= 17 && at <= 19) || at == 37 ||
                             (at >= 39 && at <= 44) || (at >= 53 && at <= 58);
        EXPECT_EQ(freeA[at], written ? 0x00 : 0xFF) << "byte " << at;
    }
    const auto freeB = uncovered(SettingPage::FamilyB);
    for (std::size_t at = 0; at < kParameterImageSize; ++at) {
        // Family B owns bytes 18 and 54 whole, and only the two low bits of byte 37.
        const int expected = at == 18 || at == 54 ? 0x00 : at == 37 ? 0xFC : 0xFF;
        EXPECT_EQ(freeB[at], expected) << "byte " << at;
    }
}

TEST(RegistryValues, AsTheCommandLinePrintsThem) {
    // Sets flag bits and three bytes away from their initial values, so the texts checked below
    // come from the image.
    ParameterImage image;
    image.setFlag(FLAG_OVERLOAD | FLAG_SSR | FLAG_LOST_HOLD, true);
    image.setByte(offset::kOverloadPower1, 128);  // 50.19608 in single precision
    image.setByte(offset::kOverloadTime1, 14);    // 1.428 s
    image.setByte(offset::kNeutralOffset, 100);
    Settings settings;
    ShowFamilyAParameters(settings, image);
    std::vector<std::string> names;
    for (const Setting* entry : settingsOf(SettingPage::FamilyA)) names.push_back(std::string(entry->name));
    EXPECT_EQ(names, (std::vector<std::string>{"angle", "neutral", "pwm", "damping", "sensitivity", "standard_range",
                                               "narrow_band", "ssr", "soft_start", "inversion", "lost_signal",
                                               "overload", "l1_time", "l1_power", "l2_time", "l2_power", "l3_time",
                                               "l3_power"}));
    const auto texts = values(settings, SettingPage::FamilyA);
    // Indices follow the names list: 1 neutral, 7 ssr, 10 lost_signal, 12 l1_time and 13 l1_power.
    EXPECT_EQ(texts[1], "-28");
    EXPECT_EQ(texts[7], "true");
    // With FLAG_LOST_HOLD alone, lost_signal prints 1; the diff cases show that hold plus
    // go-neutral prints 2.
    EXPECT_EQ(texts[10], "1");
    EXPECT_EQ(texts[12], "1.428");
    EXPECT_EQ(texts[13], "50.196");  // to 0.001 %, which reads back as byte 128
}

ParameterImage familyAImage(std::initializer_list<std::pair<std::size_t, int>> bytes) {
    // What a store of the initial settings writes, so only the listed bytes
    // stand out.
    ParameterImage image;
    StoreFamilyAParameters(Settings{}, image);
    // The listed bytes overwrite what the store wrote, so a later pair at the same offset wins
    // over an earlier one.
    for (const auto& [at, value] : bytes) image.setByte(at, value);
    return image;
}

// Two images, then the named differences and the leftover raw bytes expected from comparing them,
// each in its listed order.
struct DiffCase {
    const char* what;
    ParameterImage a, b;
    std::vector<SettingDifference> settings;
    std::vector<ByteDifference> bytes;
};

void PrintTo(const DiffCase& c, std::ostream* out) { *out << c.what; }

class FamilyADiff : public ::testing::TestWithParam<DiffCase> {};

TEST_P(FamilyADiff, NamesSettingsThenTheBytesTheyDoNotExplain) {
    const DiffCase& c = GetParam();
    // compareFamilyA names each setting whose printed value differs. It lists as raw only the
    // differing bytes that no such setting explains.
    const ImageDiff diff = compareFamilyA(c.a, c.b);
    EXPECT_EQ(diff.settings, c.settings);
    EXPECT_EQ(diff.bytes, c.bytes);
}

// kFlags is byte 37, as the raw entries of the flag cases show.
constexpr int kFlags = static_cast<int>(offset::kFlags);

// Each change shows either as a named setting or as raw bytes. Angle is named when bytes 4 and 5
// move together, while a lone change to byte 5 is raw. A low-nibble change to byte 12 is raw, but
// 0x20 to 0x3F names sensitivity. pwm reads 150 to 200 and also absorbs byte 18's step. Several
// things stay raw: flags no shown setting reads, levels while overload is off, bytes outside every
// setting, and values beyond a bar's range.
INSTANTIATE_TEST_SUITE_P(
    Cases, FamilyADiff,
    ::testing::Values(
        DiffCase{"equal", familyAImage({}), familyAImage({}), {}, {}},
        DiffCase{"angle and its copy", familyAImage({{4, 100}, {5, 100}}), familyAImage({{4, 120}, {5, 120}}),
                 {{"angle", "100", "120", ""}}, {}},
        DiffCase{"the copy alone", familyAImage({{4, 100}, {5, 100}}), familyAImage({{4, 100}, {5, 99}}), {},
                 {{5, 100, 99}}},
        DiffCase{"the sensitivity's low nibble", familyAImage({{12, 0x20}}), familyAImage({{12, 0x2F}}), {},
                 {{12, 0x20, 0x2F}}},
        DiffCase{"sensitivity", familyAImage({{12, 0x20}}), familyAImage({{12, 0x3F}}),
                 {{"sensitivity", "1", "2", ""}}, {}},
        DiffCase{"pwm in set 2 and set 1 apart", familyAImage({{18, 150}, {19, 150}}),
                 familyAImage({{18, 151}, {19, 200}}), {{"pwm", "150", "200", "1/255"}}, {}},
        DiffCase{"damping beyond the bar", familyAImage({{39, 0x02}, {40, 0x58}}),
                 familyAImage({{39, 0x03}, {40, 0xE8}}), {}, {{39, 0x02, 0x03}, {40, 0x58, 0xE8}}},
        DiffCase{"standard range", familyAImage({{0, 0x3B}, {1, 0xD0}}), familyAImage({{0, 0x32}, {1, 0x3E}}),
                 {{"standard_range", "0", "1", ""}}, {}},
        DiffCase{"narrow band against SSR", familyAImage({{kFlags, FLAG_NARROW_BAND}, {0, 0x19}, {1, 0x1F}}),
                 familyAImage({{kFlags, FLAG_SSR}, {0, 0x0B}, {1, 0x3E}}),
                 {{"narrow_band", "true", "false", ""}, {"ssr", "false", "true", ""}}, {}},
        DiffCase{"pulse limits the narrow band hides", familyAImage({{kFlags, FLAG_NARROW_BAND}, {3, 1}}),
                 familyAImage({{kFlags, FLAG_NARROW_BAND}, {3, 2}}), {}, {{3, 1, 2}}},
        DiffCase{"inversion with its toggle", familyAImage({}), familyAImage({{kFlags, FLAG_INVERT | FLAG_TOGGLE}}),
                 {{"inversion", "false", "true", ""}}, {}},
        DiffCase{"the toggle alone", familyAImage({}), familyAImage({{kFlags, FLAG_TOGGLE}}), {},
                 {{37, 0, FLAG_TOGGLE}}},
        DiffCase{"go-neutral bit without hold", familyAImage({}), familyAImage({{kFlags, FLAG_LOST_NEUTRAL}}), {},
                 {{37, 0, FLAG_LOST_NEUTRAL}}},
        DiffCase{"lost signal", familyAImage({{kFlags, FLAG_LOST_HOLD}}),
                 familyAImage({{kFlags, FLAG_LOST_HOLD | FLAG_LOST_NEUTRAL}}), {{"lost_signal", "1", "2", ""}}, {}},
        DiffCase{"a level's power", familyAImage({{kFlags, FLAG_OVERLOAD}, {53, 153}, {54, 14}}),
                 familyAImage({{kFlags, FLAG_OVERLOAD}, {53, 255}, {54, 14}}), {{"l1_power", "60.000", "100.000", "%"}},
                 {}},
        DiffCase{"levels while both switches are off", familyAImage({{53, 153}, {58, 1}}),
                 familyAImage({{53, 255}, {58, 2}}), {}, {{53, 153, 255}, {58, 1, 2}}},
        DiffCase{"the switch owns its levels' bytes",
                 familyAImage({{kFlags, FLAG_OVERLOAD}, {53, 153}, {54, 10}, {55, 102}, {56, 49}, {57, 255}, {58, 0}}),
                 familyAImage({{53, 1}, {54, 2}, {55, 3}, {56, 4}, {57, 5}, {58, 6}}),
                 // Off, the levels show the editor's first values: 60 % and
                 // 40 % match, the times and 100 % do not.
                 {{"overload", "true", "false", ""},
                  {"l1_time", "1.020", "1.500", "s"},
                  {"l2_time", "4.998", "5.000", "s"},
                  {"l3_time", "0.000", "10.500", "s"},
                  {"l3_power", "100.000", "29.000", "%"}},
                 {}},
        DiffCase{"name and date", familyAImage({{48, 1}, {64, 'A'}}), familyAImage({{48, 2}, {64, 'B'}}), {},
                 {{48, 1, 2}, {64, 'A', 'B'}}}),
    [](const ::testing::TestParamInfo<DiffCase>& param) {
        // gtest test names take only letters, digits and underscores, so every other character of
        // the description becomes '_'.
        std::string name = param.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(FamilyBDiff, NamesItsThreeSettingsAndLeavesEveryOtherByteRaw) {
    ParameterImage a;
    a.setByte(offset::kPwmPowerSet1, 150);
    a.setByte(offset::kOverloadTime1, 22);
    ParameterImage b = a;
    b.setByte(offset::kPwmPowerSet1, 200);
    b.setByte(offset::kOverloadTime1, 25);
    b.setFlag(FLAG_INVERT | FLAG_TOGGLE | FLAG_SSR, true);
    b.setByte(offset::kPwmPowerSet2, 9);  // family A's pwm byte: raw for B
    // Named in family B's order: inversion, pwm from byte 18, proptl from byte 54. Byte 19 stays
    // raw. Byte 37 is raw too, as the whole 0 to 0x07, because its bit 2 lies outside the two bits
    // family B owns there.
    const ImageDiff diff = compareFamilyB(a, b);
    EXPECT_EQ(diff.settings, (std::vector<SettingDifference>{{"inversion", "false", "true", ""},
                                                             {"pwm", "150", "200", "1/255"},
                                                             {"proptl", "22", "25", "0.1 s"}}));
    EXPECT_EQ(diff.bytes, (std::vector<ByteDifference>{{19, 0, 9}, {37, 0, 0x07}}));

    // Below the bar's range both read 100: the bytes still differ.
    a.setByte(offset::kPwmPowerSet1, 90);
    b = a;
    b.setByte(offset::kPwmPowerSet1, 100);
    EXPECT_TRUE(compareFamilyB(a, b).settings.empty());
    // The differing byte is still listed, so a verify on family B still sees the change.
    EXPECT_EQ(compareFamilyB(a, b).bytes, (std::vector<ByteDifference>{{18, 90, 100}}));
}

// compareBytes names no setting and reports each differing byte with both values, in offset order.
TEST(ByteDiff, ListsEveryDifferingByte) {
    std::mt19937 random(1209);
    const ParameterImage a = randomImage(random);
    ParameterImage b = a;
    b.setByte(0, a.byte(0) ^ 0x80);
    b.setByte(94, a.byte(94) ^ 0x01);
    EXPECT_EQ(compareBytes(a, b).bytes,
              (std::vector<ByteDifference>{{0, a.byte(0), b.byte(0)}, {94, a.byte(94), b.byte(94)}}));
    EXPECT_TRUE(compareBytes(a, b).settings.empty());
    // empty() covers both lists, so equal images give no settings and no bytes.
    EXPECT_TRUE(compareBytes(a, a).empty());
}

// A verify must fail on any difference at all: a single flipped bit
// anywhere gives a diff that is not empty, for every family.
TEST(Diff, IsEmptyExactlyWhenTheImagesAreEqual) {
    using Compare = ImageDiff (*)(const ParameterImage&, const ParameterImage&);
    std::mt19937 random(1210);
    // Every single-bit flip of every byte of three random images is checked for each of the three
    // compare functions.
    for (Compare compare : {&compareFamilyA, &compareFamilyB, &compareBytes}) {
        for (int round = 0; round < 3; ++round) {
            const ParameterImage a = randomImage(random);
            EXPECT_TRUE(compare(a, a).empty());
            for (std::size_t at = 0; at < kParameterImageSize; ++at) {
                for (int bit = 0; bit < 8; ++bit) {
                    ParameterImage b = a;
                    b.setByte(at, a.byte(at) ^ (1 << bit));
                    ASSERT_FALSE(compare(a, b).empty()) << "byte " << at << " bit " << bit;
                }
            }
        }
    }
}

}  // namespace
}  // namespace servoprog
