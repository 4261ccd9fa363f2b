/*
 * Checks the setting registry and the rules that withChange applies: lookup by page and name, the
 * texts written for a value, refusal and clamping of edits, the interlock between the two mode
 * boxes, overload enabling, family B label captions, and that a store touches only the bits of
 * settings that changed. Tests build Settings by chaining withChange, which returns a new
 * Settings, and read the result through position, checked, operator[], isEnabled and labelText.
 * The last test ties each entry's ImageBits to StoreFamilyAParameters and StoreFamilyBParameters,
 * so a setting whose bits are listed wrongly fails there.
 */
#include "params/setting_registry.h"
#include "params/setting_rules.h"
#include "params/settings_codec.h"

#include "random_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

namespace servoprog {
namespace {

using Id = SettingId;
using testing_support::randomImage;

// Each page has its own name space: "inversion" maps to a different control on each page, and a
// name the page lacks gives nullptr rather than an exception, as "proptl" on family A and "Angle"
// show.
TEST(SettingRegistry, FindsSettingsByPageAndName) {
    EXPECT_EQ(findSetting(SettingPage::FamilyA, "inversion")->control, "ckInv");
    EXPECT_EQ(findSetting(SettingPage::FamilyB, "inversion")->control, "ck1");
    EXPECT_EQ(findSetting(SettingPage::FamilyB, "proptl")->id, Id::ProPtl);
    EXPECT_EQ(findSetting(SettingPage::FamilyA, "proptl"), nullptr);
    EXPECT_EQ(findSetting(SettingPage::FamilyA, "Angle"), nullptr);
}

// shownText is what the form displays and valueText is what servoctl prints for the same value.
// For example, Pwm 100 is shown as 100 of 255, 39.2 %, but printed as the raw 100; L2Time 83 ×
// 0.102 = 8.466 is shown with one decimal as 8.5 S and printed with three as 8.466; and a flag
// prints as "true".
TEST(SettingRegistry, WritesValuesAsTheFormAndServoctlDo) {
    const struct {
        Id id;
        double value;
        const char* shown;
        const char* printed;
    } cases[] = {
        {Id::Angle, 22, "22", "22"},
        {Id::Neutral, -128, "-128", "-128"},
        {Id::Pwm, 100, "39.2 %", "100"},
        {Id::FamilyBPwm, 255, "100.0 %", "255"},
        {Id::ProPtl, 22, "2.2 s", "22"},
        {Id::Sensitivity, 2, "Midium", "2"},
        {Id::StandardRange, 1, "900~2100 us", "1"},
        {Id::LostSignal, 2, "Go Neutral Position", "2"},
        {Id::L1Time, 1.5, "1.5 S", "1.500"},
        {Id::L2Time, 83 * 0.102, "8.5 S", "8.466"},
        {Id::L3Power, 28.627451, "28.6 %", "28.627"},
        {Id::Ssr, 1, "1", "true"},
    };
    for (const auto& c : cases) {
        // The setting's name is streamed into the failure message, so a failing row names itself.
        EXPECT_EQ(shownText(setting(c.id), c.value), c.shown) << setting(c.id).name;
        EXPECT_EQ(valueText(setting(c.id), c.value), c.printed) << setting(c.id).name;
    }
}

// The window's tooltips: the range as the form shows its ends, or the items.
TEST(SettingRegistry, HelpTextPutsInTheRangeOrTheItems) {
    const struct {
        Id id;
        const char* part;
    } cases[] = {
        {Id::Angle, "other, from 0 to 255 (no unit)."},
        {Id::Neutral, "position from -128 to 127 steps,"},
        {Id::Pwm, "power from 39.2 % to 100 %:"},
        {Id::FamilyBPwm, "power from 39.2 % to 100 %:"},
        {Id::Sensitivity, "follows, from Ultra High to Low."},
        {Id::L2Time, "how long, from 0 s to 10.5 s, the servo"},
        {Id::L3Power, "level 3, from 29 % to 100 %."},
        {Id::ProPtl, "(ProPTL), from 0 s to 25.5 s."},
        {Id::LostSignal, "go limp (Release), hold its position (Keep Position) or return to the centre (Go Neutral Position)."},
        {Id::Inversion, "Reverses the servo's direction of rotation for the same signal."},
    };
    // Each expected part only has to occur somewhere in helpText, which fixes the wording of the
    // range or item list without pinning the whole tip.
    for (const auto& c : cases) EXPECT_NE(helpText(setting(c.id)).find(c.part), std::string::npos) << helpText(setting(c.id));
    for (const Setting& entry : settingRegistry()) {
        // Only the hidden standard range has none.
        EXPECT_EQ(entry.help.tip.empty(), entry.id == Id::StandardRange) << entry.name;
        // A literal %1 left in any help text would mean a placeholder was never filled.
        EXPECT_EQ(helpText(entry).find('%' + std::string("1")), std::string::npos) << entry.name;
    }
}

// Values that no control could hold throw invalid_argument: NaN, a fractional angle, a flag of 2,
// an infinite time and a fractional choice index. An integral choice index outside the items
// throws out_of_range instead, the exception the side-by-side test counts as a refusal. A range
// value past its end is clamped rather than refused, so 1e300 becomes 255, while a level power is
// stored as given.
TEST(SettingRules, RefuseValuesNoControlTakes) {
    const Settings start;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (const auto& [id, value] : {std::pair{Id::Angle, nan}, {Id::Angle, 1.5}, {Id::Ssr, 2.0},
                                    {Id::L1Time, infinity}, {Id::LostSignal, 0.5}})
        EXPECT_THROW(withChange(start, id, value), std::invalid_argument) << setting(id).name << ' ' << value;
    for (double index : {-1.0, 3.0})
        EXPECT_THROW(withChange(start, Id::LostSignal, index), std::out_of_range) << index;
    EXPECT_EQ(withChange(start, Id::Angle, 1e300)[Id::Angle], 255);
    EXPECT_EQ(withChange(start, Id::L1Power, 250.5)[Id::L1Power], 250.5);  // a level keeps what it is given
}

// One click on a mode box, followed by what the Angle position and the StandardRange label must
// read after it.
struct ModeStep {
    Id box;
    bool checked;
    int angle;  // held afterwards
    const char* rangeLabel;
};

// Checking a mode box rescales the angle and unchecking it scales the angle back, truncating each
// time. Narrow band halves 201 to 100 and doubles that back to 200; SSR takes 22 to 8 and back to
// 19, and 255 to 103 and back to 254. A round trip can therefore lose a step.
TEST(SettingRules, ModeBoxesExcludeEachOtherAndRescaleTheAngle) {
    const struct {
        int startAngle;
        std::vector<ModeStep> steps;
    } cases[] = {
        {201, {{Id::NarrowBand, true, 100, "PPM Range: 450~1050 us"}, {Id::NarrowBand, false, 200, "PPM Range: 900~2100 us"}}},
        {255, {{Id::NarrowBand, true, 127, "PPM Range: 450~1050 us"}, {Id::NarrowBand, false, 254, "PPM Range: 900~2100 us"}}},
        {22, {{Id::Ssr, true, 8, "PPM Range: 130~470 us"}, {Id::Ssr, false, 19, "PPM Range: 900~2100 us"}}},
        {255, {{Id::Ssr, true, 103, "PPM Range: 130~470 us"}, {Id::Ssr, false, 254, "PPM Range: 900~2100 us"}}},
        // Refused at once, though disabled: the first box stays checked.
        {100, {{Id::Ssr, true, 40, "PPM Range: 130~470 us"}, {Id::NarrowBand, true, 40, "PPM Range: 130~470 us"}}},
        {100, {{Id::NarrowBand, true, 50, "PPM Range: 450~1050 us"}, {Id::Ssr, true, 50, "PPM Range: 450~1050 us"}}},
    };
    for (const auto& c : cases) {
        // StandardRange 1 makes the unchecked state read 900~2100 us, which is the label each case
        // expects after unchecking.
        Settings settings = withChange(withChange(Settings{}, Id::StandardRange, 1), Id::Angle, c.startAngle);
        const Id first = c.steps.front().box;
        for (const ModeStep& step : c.steps) {
            // The bool converts to 0 or 1, the values a flag accepts.
            settings = withChange(settings, step.box, step.checked);
            EXPECT_EQ(settings.position(Id::Angle), step.angle) << c.startAngle;
            EXPECT_EQ(labelText(settings, Id::Angle), "Servo Angle: " + std::to_string(step.angle));
            EXPECT_EQ(labelText(settings, Id::StandardRange), step.rangeLabel) << c.startAngle;
        }
        // The box not clicked first must end unchecked, and it must be enabled exactly when the
        // first box is not checked. In the last two cases that click is refused, so angle and
        // label keep what the first click set.
        const Id other = first == Id::Ssr ? Id::NarrowBand : Id::Ssr;
        EXPECT_EQ(isEnabled(settings, other), !settings.checked(first)) << c.startAngle;
        EXPECT_FALSE(settings.checked(other)) << c.startAngle;
    }
    // The clamp holds a doubled angle at 255.
    Settings doubled = withChange(withChange(Settings{}, Id::NarrowBand, 1), Id::Angle, 180);
    // Angle 180 under narrow band doubles to 360 when the box is unchecked, which is above the 255
    // end.
    EXPECT_EQ(withChange(doubled, Id::NarrowBand, 0).position(Id::Angle), 255);
}

// Switching Overload on, off and on only enables or disables the six level settings. A value set
// while they are off, L2Time 8.466, and the default L1Power of 60 both survive every switch.
TEST(SettingRules, OverloadSwitchEnablesTheLevelsAndKeepsTheirValues) {
    Settings settings = withChange(Settings{}, Id::L2Time, 8.466);
    for (bool on : {true, false, true}) {
        settings = withChange(settings, Id::Overload, on);
        for (Id level : {Id::L1Time, Id::L1Power, Id::L2Time, Id::L2Power, Id::L3Time, Id::L3Power})
            EXPECT_EQ(isEnabled(settings, level), on) << setting(level).name;
        EXPECT_EQ(settings[Id::L2Time], 8.466);
        EXPECT_EQ(settings[Id::L1Power], 60);
    }
}

// After ShowFamilyBParameters the family B labels hold only their captions, and a label gains its
// value text only once withChange really changes that value. ProPtl going from 22 to 0 does;
// FamilyBPwm 50 is clamped to 100, equal to the shown value, so its label stays bare.
TEST(SettingRules, FamilyBLabelsKeepTheirCaptionsUntilTheirValueChanges) {
    Settings settings;
    ShowFamilyBParameters(settings, [] {
        ParameterImage image;
        image.setByte(offset::kPwmPowerSet1, 100);
        image.setByte(offset::kOverloadTime1, 22);
        return image;
    }());
    EXPECT_EQ(labelText(settings, Id::ProPtl), "ProPTL:");
    EXPECT_EQ(labelText(settings, Id::FamilyBPwm), "PWM Power:");
    settings = withChange(withChange(settings, Id::ProPtl, 0), Id::FamilyBPwm, 50);  // clamped to 100: no change
    EXPECT_EQ(labelText(settings, Id::ProPtl), "ProPTL: 0.0 s");
    EXPECT_EQ(labelText(settings, Id::FamilyBPwm), "PWM Power:");
    EXPECT_EQ(labelText(Settings{}, Id::Pwm), "PWM Power: 39.2 %");  // family A's are written at start
}

// What a diff relies on: storing after one change alters only bits that the
// settings whose values changed own (a change can move more than one).
TEST(SettingRegistry, AStoreWritesOnlyTheBitsOfTheSettingsThatChanged) {
    // The fixed seed makes the 40 rounds repeat exactly.
    std::mt19937 random(1218);
    for (int round = 0; round < 40; ++round) {
        Settings before;
        ShowFamilyAParameters(before, randomImage(random));
        ShowFamilyBParameters(before, randomImage(random));
        // round % 2 alternates Overload off and on, so the level settings are tried both disabled
        // and enabled.
        before = withChange(before, Id::Overload, round % 2);
        const ParameterImage target = randomImage(random);
        for (const Setting& entry : settingRegistry()) {
            // Picks a value different from the current one for each kind. A flag is inverted, a
            // choice moves to the next of three positions, a range is mirrored about its midpoint
            // (0..255 with 100 gives 155), and anything else gains 7.3. A range value at its
            // midpoint mirrors to itself; that makes no change, and the two stores must then be
            // identical.
            const double value = entry.kind == SettingKind::Flag ? !before.checked(entry.id)
                                 : entry.kind == SettingKind::Choice ? (before.position(entry.id) + 1) % 3
                                 : entry.kind == SettingKind::Range ? entry.min + entry.max - before[entry.id]
                                                                    : before[entry.id] + 7.3;
            const Settings after = withChange(before, entry.id, value);
            // owned collects, per byte, the bits of every setting on the same page whose value
            // moved, because one change can move another, as a mode box rescales the angle.
            std::array<std::uint8_t, kParameterImageSize> owned{};
            for (const Setting& other : settingRegistry())
                if (other.page == entry.page && before[other.id] != after[other.id])
                    for (const ImageBits& bits : other.bits) owned[bits.offset] |= bits.mask;
            // Both states are stored over the same random target, so any byte difference comes
            // from the settings alone. XOR finds the changed bits, and the mask keeps those that
            // no moved setting owns.
            ParameterImage storedBefore = target, storedAfter = target;
            const auto store = entry.page == SettingPage::FamilyA ? &StoreFamilyAParameters : &StoreFamilyBParameters;
            store(before, storedBefore);
            store(after, storedAfter);
            for (std::size_t at = 0; at < kParameterImageSize; ++at)
                ASSERT_EQ((storedBefore.byte(at) ^ storedAfter.byte(at)) & ~owned[at], 0)
                    << entry.name << ", round " << round << ", byte " << at;
        }
    }
}

}  // namespace
}  // namespace servoprog
