// The settings at start, the value labels, the interlock's angle, and what a
// user's entry or spin step gives an overload level.
#include "params/conversions.h"
#include "params/setting_entry.h"
#include "params/setting_registry.h"
#include "params/setting_rules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace servoprog {
namespace {

using Id = SettingId;

// The same order as overloadEdits: power then time for each level, as the start texts expect.
constexpr Id kLevels[] = {Id::L1Power, Id::L1Time, Id::L2Power, Id::L2Time, Id::L3Power, Id::L3Time};

// The same start state as the editor's, read from the Settings model by free functions instead of
// from controls.
TEST(Settings, StartWithTheDesignValuesAndLabels) {
    const Settings s;
    EXPECT_EQ(labelText(s, Id::Angle), "Servo Angle: 22");
    EXPECT_EQ(labelText(s, Id::Neutral), "Servo Neutral: 0");
    EXPECT_EQ(labelText(s, Id::Pwm), "PWM Power: 39.2 %");
    EXPECT_EQ(labelText(s, Id::Damping), "Damping Factor: 50");
    EXPECT_EQ(labelText(s, Id::Sensitivity), "Sensitivity: High");
    EXPECT_EQ(labelText(s, Id::StandardRange), "PPM Range: 500~2500 us");
    for (Id box : {Id::SoftStart, Id::Inversion, Id::NarrowBand, Id::Ssr, Id::Overload}) {
        EXPECT_FALSE(s.checked(box)) << setting(box).name;
        EXPECT_TRUE(isEnabled(s, box)) << setting(box).name;
    }
    // A choice shows its item name: the lost-signal start is "Release".
    EXPECT_EQ(shownText(setting(Id::LostSignal), s[Id::LostSignal]), "Release");
    std::vector<std::string> shown;
    for (Id level : kLevels) {
        EXPECT_FALSE(isEnabled(s, level));
        shown.push_back(shownText(setting(level), s[level]));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"60.0 %", "1.5 S", "40.0 %", "5.0 S", "29.0 %", "10.5 S"}));
}

TEST(Settings, ValueLabelsFollowTheirValuesClamped) {
    const struct {
        Id id;
        int value;
        const char* text;
    } cases[] = {
        {Id::Pwm, 128, "PWM Power: 50.2 %"},         {Id::Pwm, 153, "PWM Power: 60.0 %"},
        {Id::Pwm, 255, "PWM Power: 100.0 %"},        {Id::Neutral, -500, "Servo Neutral: -128"},
        {Id::Neutral, 500, "Servo Neutral: 127"},    {Id::Sensitivity, 0, "Sensitivity: Ultra High"},
        {Id::Sensitivity, 2, "Sensitivity: Midium"}, {Id::Sensitivity, 3, "Sensitivity: Low"},
        {Id::Damping, 600, "Damping Factor: 600"},   {Id::Angle, 255, "Servo Angle: 255"},
        {Id::StandardRange, 1, "PPM Range: 900~2100 us"}, {Id::StandardRange, 2, "PPM Range: 1100~1900 us"},
        {Id::ProPtl, 0, "ProPTL: 0.0 s"},            {Id::ProPtl, 255, "ProPTL: 25.5 s"},
        {Id::FamilyBPwm, 128, "PWM Power: 50.2 %"},  {Id::FamilyBPwm, 255, "PWM Power: 100.0 %"},
    };
    // withChange returns a new Settings; reassigning it here lets each case build on the last, and
    // values past a range show clamped, e.g. neutral -500 as -128.
    Settings s;
    for (const auto& c : cases) {
        s = withChange(s, c.id, c.value);
        EXPECT_EQ(labelText(s, c.id), c.text);
    }
}

struct InterlockStep {
    Id box;
    bool check;
    int angle;  // held afterwards
};
struct InterlockCase {
    const char* name;
    int startAngle;
    std::vector<InterlockStep> steps;
};
void PrintTo(const InterlockCase& c, std::ostream* out) { *out << c.name; }

class Interlock : public testing::TestWithParam<InterlockCase> {};

TEST_P(Interlock, RescalesTheAngle) {
    // The start angle comes from a fresh Settings, and each box step passes its bool as the new
    // value.
    Settings s = withChange(Settings{}, Id::Angle, GetParam().startAngle);
    for (const auto& step : GetParam().steps) {
        s = withChange(s, step.box, step.check);
        EXPECT_EQ(s.position(Id::Angle), step.angle);
        EXPECT_EQ(labelText(s, Id::Angle), "Servo Angle: " + std::to_string(step.angle));
    }
}

// The same steps as the editor's interlock, so the model and the controls are held to the same
// angles.
INSTANTIATE_TEST_SUITE_P(
    Settings, Interlock,
    testing::Values(InterlockCase{"nb_201", 201, {{Id::NarrowBand, true, 100}, {Id::NarrowBand, false, 200}}},
                    InterlockCase{"nb_200", 200, {{Id::NarrowBand, true, 100}, {Id::NarrowBand, false, 200}}},
                    InterlockCase{"nb_255", 255, {{Id::NarrowBand, true, 127}, {Id::NarrowBand, false, 254}}},
                    InterlockCase{"ssr_22", 22, {{Id::Ssr, true, 8}, {Id::Ssr, false, 19}}},
                    InterlockCase{"ssr_247", 247, {{Id::Ssr, true, 99}}},
                    InterlockCase{"ssr_255", 255, {{Id::Ssr, true, 103}, {Id::Ssr, false, 254}}},
                    InterlockCase{"nb_refused_under_ssr", 100, {{Id::Ssr, true, 40}, {Id::NarrowBand, true, 40}}},
                    InterlockCase{"ssr_refused_under_nb", 100, {{Id::NarrowBand, true, 50}, {Id::Ssr, true, 50}}}),
    [](const testing::TestParamInfo<InterlockCase>& param) { return std::string(param.param.name); });

// A typed overload value shows as the servo keeps it, and stores the byte
// the typed value itself would have stored.
TEST(SettingEntry, OverloadEntriesShowWhatTheServoKeeps) {
    const Setting& time = setting(Id::L3Time);
    const Setting& power = setting(Id::L3Power);
    // enteredValue takes the current value, then the typed one; typed 10.5 S and 29 % are kept as
    // 10.4 S and 28.6 %.
    EXPECT_EQ(shownText(time, enteredValue(time, 10.5, 10.5)), "10.4 S");
    EXPECT_EQ(shownText(power, enteredValue(power, 29, 29.0)), "28.6 %");
    // What they show, typed back, names the value kept.
    EXPECT_EQ(enteredValue(time, timeToShow(102), 10.4), timeToShow(102));
    EXPECT_EQ(enteredValue(power, powerToShow(73), 28.6), powerToShow(73));
    // Outside what a user may enter: refused, the value stays.
    EXPECT_EQ(enteredValue(time, 1.5, 10.6), 1.5);
    EXPECT_EQ(enteredValue(power, 5, 10), 5);

    for (int tenths = 0; tenths <= 105; ++tenths) {
        const double typed = tenths / 10.0;
        // Current values are the level's start values; the typed tenths cover every value that can
        // be entered.
        const double kept = enteredValue(setting(Id::L1Time), 1.5, typed);
        EXPECT_EQ(timeToStore(kept), timeToStore(typed)) << typed;
        EXPECT_EQ(kept, timeToShow(timeToStore(typed))) << typed;
    }
    for (int tenths = 290; tenths <= 1000; ++tenths) {
        const double typed = tenths / 10.0;
        const double kept = enteredValue(setting(Id::L1Power), 60, typed);
        EXPECT_EQ(powerToStore(kept), powerToStore(typed)) << typed;
        EXPECT_EQ(kept, powerToShow(powerToStore(typed))) << typed;
    }
    // Other settings keep what they are given.
    EXPECT_EQ(storedValue(setting(Id::Angle), 7), 7);
}

// The arrows move by their increment and on to the next value the servo
// keeps, so the power's 0.1 steps, finer than its 1/255, still move it.
TEST(SettingEntry, OverloadArrowsReachTheNextKeptValue) {
    // steppedValue takes a start and a signed step count; zero steps shows the start unchanged.
    const struct {
        Id id;
        double start;
        int steps;
        const char* shown;
    } cases[] = {
        {Id::L1Power, 60.0, 1, "60.4 %"},
        {Id::L1Power, 60.0, -1, "59.6 %"},
        {Id::L1Power, powerToShow(73), 1, "29.0 %"},
        {Id::L1Power, 29.0, -1, "29.0 %"},
        {Id::L1Power, 100.0, 1, "100.0 %"},
        {Id::L1Power, powerToShow(254), 1, "100.0 %"},
        {Id::L1Time, 1.5, 1, "1.6 S"},
        {Id::L1Time, 1.5, -1, "1.2 S"},
        {Id::L1Time, 10.5, 1, "10.5 S"},
        {Id::L1Time, 0.0, -1, "0.0 S"},
        {Id::L1Time, 26.0, -1, "10.4 S"},
        {Id::L1Time, 1.5, 0, "1.5 S"},
    };
    for (const auto& c : cases) {
        const Setting& entry = setting(c.id);
        // Start and step count are streamed so a failure names its case.
        EXPECT_EQ(shownText(entry, steppedValue(entry, c.start, c.steps)), c.shown) << c.start << " by " << c.steps;
    }
}

}  // namespace
}  // namespace servoprog
