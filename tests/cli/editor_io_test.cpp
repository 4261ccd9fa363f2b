/*
 * Tests the command-line layer over the settings editor: printing it as ordered JSON and as a
 * name, value and text table, applying NAME=VALUE strings through the editor's controls, and
 * checking settings with no family chosen. Most tests build a Settings editor, either default or
 * filled from a ParameterImage by a Show function, then print it or apply strings to it and
 * compare text, positions or labels. Refusals come out as CommandFailure carrying the usage exit
 * code, and usageError turns them into plain strings. The last test ties the table to valueText,
 * which the diff uses, over fifty seeded random images.
 */
#include "cli/editor_io.h"

#include "cli/command.h"
#include "params/conversions.h"
#include "params/setting_rules.h"
#include "params/settings_codec.h"

#include "random_image.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <random>
#include <sstream>

namespace servoctl {
namespace {

using namespace servoprog;

// Shorthands for the two setting pages. usageError always applies to kA, so family B names such as
// proptl count as unknown through it.
constexpr SettingPage kA = SettingPage::FamilyA;
constexpr SettingPage kB = SettingPage::FamilyB;

// Applies the strings to family A. On failure it checks that the code is kExitUsage and returns
// the message; if nothing throws it returns "(accepted)". The editor is taken by reference so
// callers can read its positions after a success.
std::string usageError(Settings& editor, const std::vector<std::string>& settings) {
    try {
        applySettings(editor, kA, settings);
    } catch (const CommandFailure& e) {
        EXPECT_EQ(e.code(), kExitUsage);
        return e.what();
    }
    return "(accepted)";
}

// Numbers with the digits of their unit: times and powers to three places.
TEST(EditorJson, HasTheKeysInOrderAndValuesInTheirUnitsPrecision) {
    ParameterImage image;
    // Overload on enables the three levels, which is why their values are printed below. Narrow
    // band on is what the JSON reports as narrow_band true.
    image.setFlag(FLAG_OVERLOAD, true);
    image.setFlag(FLAG_NARROW_BAND, true);
    // Fills the six level bytes, 53 to 58. The expected texts below match the low eight bits of
    // each sum. At 53, 70 + 13 × 53 = 759, which keeps 247, and 247 × 100 / 255 ≈ 96.863 %. At 54,
    // 772 keeps 4, and 4 × 0.102 = 0.408 s.
    for (std::size_t at = 53; at <= 58; ++at) image.setByte(at, 70 + 13 * static_cast<int>(at));
    // A stored 100 reads as neutral −28, that is 100 − 128.
    image.setByte(offset::kNeutralOffset, 100);
    Settings editor;
    ShowFamilyAParameters(editor, image);

    std::ostringstream out;
    printSettingsJson(out, editor, kA);
    // ordered_json keeps the keys in printed order, so the list below checks the order of the
    // output and not only its contents.
    const auto json = nlohmann::ordered_json::parse(out.str());
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"angle", "neutral", "pwm", "damping", "sensitivity", "standard_range",
                                              "narrow_band", "ssr", "soft_start", "inversion", "lost_signal",
                                              "overload", "l1_time", "l1_power", "l2_time", "l2_power", "l3_time",
                                              "l3_power"}));
    EXPECT_EQ(json["neutral"], -28);
    EXPECT_EQ(json["narrow_band"], true);
    EXPECT_EQ(json["standard_range"], 0);
    const struct {
        const char* key;
        SettingId id;
        const char* text;
    } edits[] = {{"l1_power", SettingId::L1Power, "96.863"}, {"l1_time", SettingId::L1Time, "0.408"},
                 {"l2_power", SettingId::L2Power, "6.667"},  {"l2_time", SettingId::L2Time, "3.060"},
                 {"l3_power", SettingId::L3Power, "16.863"}, {"l3_time", SettingId::L3Time, "5.712"}};
    // Each level is checked three ways. First, its exact text in the raw output, because parsing
    // would drop a trailing zero such as the one in 3.060. Second, its closeness to the editor's
    // unrounded value, within half a thousandth. Third, that the rounded number stores the same
    // byte as the unrounded one.
    for (const auto& e : edits) {
        const std::string pair = std::string("\"") + e.key + "\":" + e.text;
        const auto at = out.str().find(pair);
        ASSERT_NE(at, std::string::npos) << pair << ": " << out.str();
        // The character after the match must end the value, so "0.408" cannot be the start of a
        // longer number.
        EXPECT_TRUE(out.str()[at + pair.size()] == ',' || out.str()[at + pair.size()] == '}') << out.str();
        EXPECT_NEAR(json[e.key].get<double>(), editor[e.id], 0.0005) << e.key;
        // The printed value, entered again, stores the byte it came from.
        const bool time = std::string(e.key).ends_with("_time");
        const double printed = json[e.key].get<double>();
        EXPECT_EQ(time ? timeToStore(printed) : powerToStore(printed),
                  time ? timeToStore(editor[e.id]) : powerToStore(editor[e.id]))
            << e.key;
    }

    // A default family B editor prints as one compact line with only its three keys and a trailing
    // newline.
    const Settings b;
    std::ostringstream outB;
    printSettingsJson(outB, b, kB);
    EXPECT_EQ(outB.str(), "{\"inversion\":false,\"pwm\":100,\"proptl\":22}\n");
}

// Rows of the table as name -> {value, text}.
std::map<std::string, std::pair<std::string, std::string>> rows(const std::string& table) {
    std::map<std::string, std::pair<std::string, std::string>> result;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string name, value, text;
        fields >> name >> value >> std::ws;
        std::getline(fields, text);
        result[name] = {value, text};
    }
    return result;
}

TEST(EditorTable, ShowsValuesWithTheWindowsTexts) {
    // withChange gives a default editor with only Ssr set to 1, which the table shows as true.
    const Settings editor = withChange(Settings{}, SettingId::Ssr, 1);
    std::ostringstream out;
    printSettings(out, editor, kA);
    const auto table = rows(out.str());
    // One row per family A key, the same eighteen as in the JSON.
    EXPECT_EQ(table.size(), 18u);
    using Row = std::pair<std::string, std::string>;
    EXPECT_EQ(table.at("angle"), Row("8", "Servo Angle: 8"));
    EXPECT_EQ(table.at("narrow_band"), Row("false", "Narrow Band (disabled)"));
    EXPECT_EQ(table.at("ssr"), Row("true", "SANWA SSR"));
    // The value column has three decimals while the window text has one. The text marks the
    // control disabled because overload is off by default.
    EXPECT_EQ(table.at("l3_power"), Row("29.000", "Level 3: 29.0 % (disabled)"));
    EXPECT_EQ(table.at("lost_signal"), Row("0", "Lose PPM Protect: Release"));
    EXPECT_EQ(table.at("standard_range"), Row("0", "PPM Range: 500~2500 us"));
}

// Each string passes through the controls in turn, so order changes the result. angle=201 followed
// by narrow_band=true ends at 100, while the reverse order keeps 201. narrow_band=true alone moves
// the default 8 to 11.
TEST(ApplySettings, RunInTheOrderGivenThroughTheControls) {
    const struct {
        std::vector<std::string> settings;
        int angle;
    } cases[] = {{{"narrow_band=true"}, 11},
                 {{"angle=201", "narrow_band=true"}, 100},
                 {{"narrow_band=true", "angle=201"}, 201},
                 {{"angle=180", "narrow_band=true", "angle=180", "narrow_band=false"}, 255},
                 {{"angle=255", "ssr=true", "ssr=false"}, 254}};
    for (const auto& c : cases) {
        Settings editor;
        applySettings(editor, kA, c.settings);
        EXPECT_EQ(editor.position(SettingId::Angle), c.angle) << c.settings.front();
        // The label must follow the position, not only the stored number.
        EXPECT_EQ(labelText(editor, SettingId::Angle), "Servo Angle: " + std::to_string(c.angle));
    }
}

// Messages are compared as prefixes (rfind at 0), because the unknown-name messages go on to list
// every setting.
TEST(ApplySettings, RefusesWhatTheWindowWouldNotTake) {
    const struct {
        std::vector<std::string> settings;
        const char* message;
    } cases[] = {
        {{"angle=256"}, "angle must be a whole number from 0 to 255, not '256'"},
        {{"neutral=1.5"}, "neutral must be a whole number from -128 to 127, not '1.5'"},
        {{"pwm=99"}, "pwm must be a whole number from 100 to 255, not '99'"},
        {{"inversion=yes"}, "inversion must be true or false, not 'yes'"},
        {{"lost_signal=3"}, "lost_signal must be 0 (Release), 1 (Keep Position) or 2 (Go Neutral Position), not '3'"},
        {{"overload=true", "l1_time=10.6"}, "l1_time must be a number from 0 to 10.5, not '10.6'"},
        {{"overload=true", "l2_power=nan"}, "l2_power must be a number from 29 to 100, not 'nan'"},
        {{"l1_time=2"}, "l1_time cannot be changed while overload=false"},
        {{"ssr=true", "narrow_band=true"}, "narrow_band cannot be changed while ssr=true"},
        {{"angle"}, "'angle' is not a setting; write NAME=VALUE with NAME one of: angle, neutral,"},
        {{"proptl=3"}, "unknown setting 'proptl'; the settings are: angle, neutral, pwm,"},
    };
    for (const auto& c : cases) {
        Settings editor;
        EXPECT_EQ(usageError(editor, c.settings).rfind(c.message, 0), 0u) << c.message;
    }
}

// Names match regardless of case, with spaces, underscores or hyphens between words. The window's
// own spelling "Midium" is accepted alongside "medium", standard ranges are taken with or without
// " us", and plain numbers still work.
TEST(ApplySettings, NamesStandForTheValuesTheWindowShows) {
    const struct {
        const char* setting;
        int lostSignal;
        int sensitivity;
        int standardRange;
    } cases[] = {
        // The editor starts at lost_signal 0, sensitivity 1, standard_range 0.
        {"lost_signal=keep", 1, 1, 0},
        {"lost_signal=NEUTRAL", 2, 1, 0},
        {"lost_signal=Release", 0, 1, 0},
        {"lost_signal=Keep Position", 1, 1, 0},
        {"lost_signal=go_neutral_position", 2, 1, 0},
        {"lost_signal=Go-Neutral-Position", 2, 1, 0},
        {"lost_signal=2", 2, 1, 0},
        {"sensitivity=ultra_high", 0, 0, 0},
        {"sensitivity=Ultra High", 0, 0, 0},
        {"sensitivity=low", 0, 3, 0},
        {"sensitivity=Midium", 0, 2, 0},
        {"sensitivity=medium", 0, 2, 0},
        {"sensitivity=HIGH", 0, 1, 0},
        {"sensitivity=3", 0, 3, 0},
        {"standard_range=900~2100 us", 0, 1, 1},
        {"standard_range=1100~1900", 0, 1, 2},
        {"standard_range=500~2500 US", 0, 1, 0},
        {"standard_range=2", 0, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        Settings editor;
        // ASSERT ends a case at a refusal, before the positions of an unchanged editor are
        // compared.
        ASSERT_EQ(usageError(editor, {c.setting}), "(accepted)");
        EXPECT_EQ(editor.position(SettingId::LostSignal), c.lostSignal);
        EXPECT_EQ(editor.position(SettingId::Sensitivity), c.sensitivity);
        EXPECT_EQ(editor.position(SettingId::StandardRange), c.standardRange);
    }
}

// Messages are compared in full here. An empty value is quoted as '', and a partial name such as
// "ultra" is refused rather than matched.
TEST(ApplySettings, RefusesNamesItDoesNotKnow) {
    const struct {
        const char* setting;
        const char* message;
    } cases[] = {
        {"lost_signal=hold", "lost_signal must be 0 (Release), 1 (Keep Position) or 2 (Go Neutral Position), not 'hold'"},
        {"lost_signal=", "lost_signal must be 0 (Release), 1 (Keep Position) or 2 (Go Neutral Position), not ''"},
        {"sensitivity=4", "sensitivity must be 0 (Ultra High), 1 (High), 2 (Midium) or 3 (Low), not '4'"},
        {"sensitivity=ultra", "sensitivity must be 0 (Ultra High), 1 (High), 2 (Midium) or 3 (Low), not 'ultra'"},
        {"standard_range=450~1050 us",
         "standard_range must be 0 (500~2500 us), 1 (900~2100 us) or 2 (1100~1900 us), not '450~1050 us'"},
        {"angle=high", "angle must be a whole number from 0 to 255, not 'high'"},
    };
    for (const auto& c : cases) {
        Settings editor;
        EXPECT_EQ(usageError(editor, {c.setting}), c.message);
    }
}

// checkSettings takes no editor and no family. It accepts any name that either family knows and
// checks each value's form and range. It does not apply the enabled-state rules, so l1_time=2
// passes here while applySettings refuses it with overload off.
TEST(CheckSettings, TakesWhatEitherFamilyTakesAndNoMore) {
    const struct {
        std::vector<std::string> settings;
        const char* message;  // empty: accepted
    } cases[] = {
        {{"angle=3", "proptl=255", "lost_signal=keep"}, ""},
        {{"pwm=255", "inversion=true"}, ""},
        // Whether a control is enabled depends on the servo's values.
        {{"l1_time=2"}, ""},
        {{"bogus=1"}, "unknown setting 'bogus'; the settings are family A: angle,"},
        {{"angle=3", "proptl=256"}, "proptl must be a whole number from 0 to 255, not '256'"},
        {{"pwm=99"}, "pwm must be a whole number from 100 to 255, not '99'"},
        {{"inversion=yes"}, "inversion must be true or false, not 'yes'"},
        {{"lost_signal=hold"}, "lost_signal must be 0 (Release)"},
        {{"angle"}, "'angle' is not a setting; write NAME=VALUE with NAME one of: family A: angle,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.front());
        std::string error;
        try {
            checkSettings(c.settings);
        } catch (const CommandFailure& e) {
            EXPECT_EQ(e.code(), kExitUsage);
            error = e.what();
        }
        // An empty message means the settings must go through with no throw.
        if (*c.message == '\0')
            EXPECT_EQ(error, "");
        else
            EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

// No refusal is expected. By the test's name, l1_time=1.5 and ssr=false reach controls that are
// disabled at that point, and they pass because each equals the value the control holds.
TEST(ApplySettings, DisabledControlsAcceptTheValueTheyHold) {
    Settings editor;
    applySettings(editor, kA,
                  {"l1_time=1.5", "narrow_band=true", "ssr=false", "overload=true", "l1_time=0.30000000000000004"});
    // Compared exactly: an entered time is kept as the double given, not rounded to a 0.102 s
    // step.
    EXPECT_EQ(editor[SettingId::L1Time], 0.30000000000000004);
    EXPECT_TRUE(editor.checked(SettingId::NarrowBand));
}

// pwm=255 reads as 100.0 % and proptl=0 as 0.0 s. After that success, the same editor still
// refuses a family A name and proptl=256.
TEST(ApplySettings, FamilyB) {
    Settings editor;
    applySettings(editor, kB, {"inversion=true", "pwm=255", "proptl=0"});
    EXPECT_TRUE(editor.checked(SettingId::FamilyBInversion));
    EXPECT_EQ(labelText(editor, SettingId::FamilyBPwm), "PWM Power: 100.0 %");
    EXPECT_EQ(labelText(editor, SettingId::ProPtl), "ProPTL: 0.0 s");
    EXPECT_THROW(applySettings(editor, kB, {"angle=3"}), CommandFailure);
    EXPECT_THROW(applySettings(editor, kB, {"proptl=256"}), CommandFailure);
}

// The diff names settings and prints values as valueText gives them
// (params/compare.h); they must read exactly as this table prints them.
void expectTheTablePrintsAsTheDiff(SettingPage page, void (*show)(Settings&, const ParameterImage&)) {
    std::mt19937 random(1211);
    for (int round = 0; round < 50; ++round) {
        Settings editor;
        show(editor, testing_support::randomImage(random));
        std::ostringstream out;
        printSettings(out, editor, page);
        std::vector<std::pair<std::string, std::string>> printed, asTheDiff;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string name, value;
            fields >> name >> value;
            printed.emplace_back(name, value);
        }
        for (const Setting* entry : settingsOf(page))
            asTheDiff.emplace_back(std::string(entry->name), valueText(*entry, editor[entry->id]));
        ASSERT_EQ(asTheDiff, printed) << "round " << round;
    }
}

TEST(EditorTable, ReadsAsTheDiffPrintsValues) {
    expectTheTablePrintsAsTheDiff(kA, &ShowFamilyAParameters);
    expectTheTablePrintsAsTheDiff(kB, &ShowFamilyBParameters);
}

}  // namespace
}  // namespace servoctl
