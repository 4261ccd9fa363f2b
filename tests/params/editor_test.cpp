/*
 * Drives FamilyAEditor and FamilyBEditor through their own controls (track bars, check boxes,
 * combo and spin edits) and checks the labels, enabled states and field text those controls leave.
 * The cases cover the design start values, overload spin edits that snap to what the servo keeps
 * through the conversions' store and show functions, arrow steps, value labels that follow their
 * bars, and the narrow-band/SSR interlock that rescales the angle, sets the PPM range text and
 * disables the other box. Also covered: the overload switch that enables the edits, and family B
 * labels that keep bare captions until their bar changes. Each test builds its own editor, so
 * nothing carries between tests.
 */
#include "params/family_a_editor.h"
#include "params/family_b_editor.h"
#include "params/conversions.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace servoprog {
namespace {

TEST(FamilyAEditor, StartsWithTheDesignValuesAndLabels) {
    FamilyAEditor e;
    EXPECT_EQ(e.lbl2.text(), "Servo Angle: 22");
    EXPECT_EQ(e.lbl6.text(), "Servo Neutral: 0");
    // Bar position 100 shows 100 / 255 = 39.2 %.
    EXPECT_EQ(e.lbl3.text(), "PWM Power: 39.2 %");
    EXPECT_EQ(e.lbl4.text(), "Damping Factor: 50");
    EXPECT_EQ(e.lbl5.text(), "Sensitivity: High");
    EXPECT_EQ(e.lbl1.text(), "PPM Range: 500~2500 us");
    // The PPM range label and bar start hidden and, as a later test shows, stay hidden through the
    // mode boxes.
    EXPECT_FALSE(e.lbl1.visible());
    EXPECT_FALSE(e.rztrPPM.visible());
    for (const CheckBox* box : {&e.ckSoftStart, &e.ckInv, &e.ckNB, &e.ckSSR, &e.ckOLpro}) {
        EXPECT_FALSE(box->checked()) << box->caption();
        EXPECT_TRUE(box->enabled()) << box->caption();
    }
    // Reads the item the combo box's index points at; the index must be in range.
    EXPECT_EQ(e.cbbLostPPM.items()[e.cbbLostPPM.itemIndex()], "Release");
    std::vector<std::string> shown;
    for (const SpinEdit* edit : e.overloadEdits) {
        EXPECT_FALSE(edit->enabled());
        shown.push_back(edit->displayText());
    }
    // overloadEdits runs level by level, power then time, so the texts pair as L1, L2, L3.
    EXPECT_EQ(shown, (std::vector<std::string>{"60.0 %", "1.5 S", "40.0 %", "5.0 S", "29.0 %", "10.5 S"}));
}

// A typed overload value shows as the servo keeps it, and stores the byte
// the typed value itself would have stored.
TEST(FamilyAEditor, OverloadEntriesShowWhatTheServoKeeps) {
    FamilyAEditor e;
    e.edtL3Time.enter(10.5);
    e.edtL3PWM.enter(29.0);
    // Typed 10.5 S and 29.0 % are kept as the nearest values the servo stores and show as 10.4 S
    // and 28.6 %.
    EXPECT_EQ(e.edtL3Time.displayText(), "10.4 S");
    EXPECT_EQ(e.edtL3PWM.displayText(), "28.6 %");
    // What they show, typed back, names the value kept.
    e.edtL3Time.enter(10.4);
    e.edtL3PWM.enter(28.6);
    // Typing the shown text back lands on the same kept value, time byte 102 and power byte 73, so
    // entry and display agree.
    EXPECT_EQ(e.edtL3Time.value(), timeToShow(102));
    EXPECT_EQ(e.edtL3PWM.value(), powerToShow(73));

    // Every tenth from 0.0 to 10.5 S: the kept value stores the byte the typed value would store
    // and equals that byte shown back.
    for (int tenths = 0; tenths <= 105; ++tenths) {
        const double typed = tenths / 10.0;
        e.edtL1Time.enter(typed);
        EXPECT_EQ(timeToStore(e.edtL1Time.value()), timeToStore(typed)) << typed;
        EXPECT_EQ(e.edtL1Time.value(), timeToShow(timeToStore(typed))) << typed;
    }
    // The same holds for power from 29.0 to 100.0 %.
    for (int tenths = 290; tenths <= 1000; ++tenths) {
        const double typed = tenths / 10.0;
        e.edtL1PWM.enter(typed);
        EXPECT_EQ(powerToStore(e.edtL1PWM.value()), powerToStore(typed)) << typed;
        EXPECT_EQ(e.edtL1PWM.value(), powerToShow(powerToStore(typed))) << typed;
    }
}

// The arrows move by their increment and on to the next value the servo
// keeps, so the power's 0.1 steps, finer than its 1/255, still move it.
TEST(FamilyAEditor, OverloadArrowsReachTheNextKeptValue) {
    // At 60.0 % a step goes to the next kept value, 60.4 %, not 60.1. Steps never pass the ends
    // (29.0, 100.0, 0.0, 10.5). A time of 26.0, past the top, steps down to 10.4 S.
    FamilyAEditor e;
    const struct {
        SpinEdit& edit;
        double start;
        int steps;
        const char* shown;
    } cases[] = {
        {e.edtL1PWM, 60.0, 1, "60.4 %"},
        {e.edtL1PWM, 60.0, -1, "59.6 %"},
        {e.edtL1PWM, powerToShow(73), 1, "29.0 %"},
        {e.edtL1PWM, 29.0, -1, "29.0 %"},
        {e.edtL1PWM, 100.0, 1, "100.0 %"},
        {e.edtL1PWM, powerToShow(254), 1, "100.0 %"},
        {e.edtL1Time, 1.5, 1, "1.6 S"},
        {e.edtL1Time, 1.5, -1, "1.2 S"},
        {e.edtL1Time, 10.5, 1, "10.5 S"},
        {e.edtL1Time, 0.0, -1, "0.0 S"},
        {e.edtL1Time, 26.0, -1, "10.4 S"},
    };
    for (const auto& c : cases) {
        // The cases share one editor, so each sets its own start first.
        c.edit.setValue(c.start);
        c.edit.step(c.steps);
        EXPECT_EQ(c.edit.displayText(), c.shown) << c.start << " by " << c.steps;
    }
}

TEST(FamilyAEditor, ValueLabelsFollowTheirBars) {
    FamilyAEditor e;
    const struct {
        TrackBar& bar;
        int position;
        const Label& label;
        const char* text;
    } cases[] = {
        {e.rztrPWM, 128, e.lbl3, "PWM Power: 50.2 %"},    {e.rztrPWM, 153, e.lbl3, "PWM Power: 60.0 %"},
        {e.rztrPWM, 255, e.lbl3, "PWM Power: 100.0 %"},   {e.rztrNeutral, -500, e.lbl6, "Servo Neutral: -128"},
        {e.rztrNeutral, 500, e.lbl6, "Servo Neutral: 127"}, {e.rztrSensi, 0, e.lbl5, "Sensitivity: Ultra High"},
        {e.rztrSensi, 2, e.lbl5, "Sensitivity: Midium"},  {e.rztrSensi, 3, e.lbl5, "Sensitivity: Low"},
        {e.rztrDamping, 600, e.lbl4, "Damping Factor: 600"}, {e.rztrAngle, 255, e.lbl2, "Servo Angle: 255"},
        {e.rztrPPM, 1, e.lbl1, "PPM Range: 900~2100 us"}, {e.rztrPPM, 2, e.lbl1, "PPM Range: 1100~1900 us"},
    };
    for (const auto& c : cases) {
        c.bar.setPosition(c.position);
        EXPECT_EQ(c.label.text(), c.text);
    }
}

enum class Box { NB, SSR };
struct InterlockStep {
    Box box;
    bool check;
    // The angle position expected once this step's box change is done.
    int angle;  // held afterwards
};
struct InterlockCase {
    const char* name;
    int startAngle;
    std::vector<InterlockStep> steps;
};
// Makes gtest print a case by its name.
void PrintTo(const InterlockCase& c, std::ostream* out) { *out << c.name; }

class Interlock : public testing::TestWithParam<InterlockCase> {};

TEST_P(Interlock, RescalesTheAngle) {
    FamilyAEditor e;
    // The start angle is set before any box, so each case starts from a known position.
    e.rztrAngle.setPosition(GetParam().startAngle);
    for (const auto& step : GetParam().steps) {
        (step.box == Box::NB ? e.ckNB : e.ckSSR).setChecked(step.check);
        EXPECT_EQ(e.rztrAngle.position(), step.angle);
        EXPECT_EQ(e.lbl2.text(), "Servo Angle: " + std::to_string(step.angle));
    }
}

INSTANTIATE_TEST_SUITE_P(
    FamilyAEditor, Interlock,
    testing::Values(InterlockCase{"nb_201", 201, {{Box::NB, true, 100}, {Box::NB, false, 200}}},
                    InterlockCase{"nb_200", 200, {{Box::NB, true, 100}, {Box::NB, false, 200}}},
                    InterlockCase{"nb_255", 255, {{Box::NB, true, 127}, {Box::NB, false, 254}}},
                    InterlockCase{"ssr_22", 22, {{Box::SSR, true, 8}, {Box::SSR, false, 19}}},
                    InterlockCase{"ssr_247", 247, {{Box::SSR, true, 99}}},
                    InterlockCase{"ssr_255", 255, {{Box::SSR, true, 103}, {Box::SSR, false, 254}}},
                    InterlockCase{"nb_refused_under_ssr", 100, {{Box::SSR, true, 40}, {Box::NB, true, 40}}},
                    InterlockCase{"ssr_refused_under_nb", 100, {{Box::NB, true, 50}, {Box::SSR, true, 50}}}),
    [](const testing::TestParamInfo<InterlockCase>& param) { return std::string(param.param.name); });

// The angle is set after checking NB; unchecking would double 180 to 360, and the result is held
// at 255.
TEST(FamilyAEditor, UncheckingNarrowBandFromAFullAngleClampsAt255) {
    FamilyAEditor e;
    e.ckNB.setChecked(true);
    e.rztrAngle.setPosition(180);
    e.ckNB.setChecked(false);
    EXPECT_EQ(e.rztrAngle.position(), 255);
}

TEST(FamilyAEditor, InterlockKeepsOneModeAndTheOtherDisabled) {
    FamilyAEditor e;
    e.rztrPPM.setPosition(1);
    e.ckSSR.setChecked(true);
    EXPECT_FALSE(e.ckNB.enabled());
    // Under SSR the range text is the SSR range, whatever the standard bar's position.
    EXPECT_EQ(e.lbl1.text(), "PPM Range: 130~470 us");

    e.ckNB.setChecked(true);  // any path, though disabled: refused at once
    EXPECT_FALSE(e.ckNB.checked());
    EXPECT_TRUE(e.ckSSR.checked());

    e.ckSSR.setChecked(false);
    EXPECT_TRUE(e.ckNB.enabled());
    EXPECT_TRUE(e.ckSSR.enabled());
    // Unchecking SSR brings back the text for the standard bar's position 1.
    EXPECT_EQ(e.lbl1.text(), "PPM Range: 900~2100 us");

    e.ckNB.setChecked(true);
    EXPECT_FALSE(e.ckSSR.enabled());
    EXPECT_EQ(e.lbl1.text(), "PPM Range: 450~1050 us");
    e.ckNB.setChecked(false);
    EXPECT_EQ(e.lbl1.text(), "PPM Range: 900~2100 us");
    EXPECT_FALSE(e.rztrPPM.visible());
}

TEST(FamilyAEditor, OverloadSwitchEnablesTheEditsAndKeepsTheirValues) {
    FamilyAEditor e;
    // setValue does not snap as enter does, so 8.466 should survive both switch states unchanged.
    e.edtL2Time.setValue(8.466);
    for (bool on : {true, false}) {
        e.ckOLpro.setChecked(on);
        for (const SpinEdit* edit : e.overloadEdits) EXPECT_EQ(edit->enabled(), on);
        EXPECT_EQ(e.edtL2Time.value(), 8.466);
        EXPECT_EQ(e.edtL1PWM.value(), 60);
    }
}

TEST(FamilyBEditor, LabelsKeepTheirCaptionsUntilTheirBarChanges) {
    FamilyBEditor e;
    EXPECT_EQ(e.lbl12.text(), "ProPTL:");
    EXPECT_EQ(e.lbl13.text(), "PWM Power:");
    // Positions 22 and 50 leave the bare captions; only a later position change writes a value.
    e.rztr2.setPosition(22);
    e.rztr3.setPosition(50);
    EXPECT_EQ(e.lbl12.text(), "ProPTL:");
    EXPECT_EQ(e.lbl13.text(), "PWM Power:");

    const struct {
        TrackBar& bar;
        int position;
        const Label& label;
        const char* text;
    } cases[] = {{e.rztr2, 0, e.lbl12, "ProPTL: 0.0 s"},       {e.rztr2, 22, e.lbl12, "ProPTL: 2.2 s"},
                 {e.rztr2, 255, e.lbl12, "ProPTL: 25.5 s"},    {e.rztr3, 128, e.lbl13, "PWM Power: 50.2 %"},
                 {e.rztr3, 100, e.lbl13, "PWM Power: 39.2 %"}, {e.rztr3, 255, e.lbl13, "PWM Power: 100.0 %"}};
    // Cases run in order on one editor, so each position differs from the one before; ProPTL shows
    // tenths of a second, 22 as 2.2 s.
    for (const auto& c : cases) {
        c.bar.setPosition(c.position);
        EXPECT_EQ(c.label.text(), c.text);
    }
}

}  // namespace
}  // namespace servoprog
