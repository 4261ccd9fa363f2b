/*
 * Checks the editor's control models on their own, with no window. A TrackBar clamps positions
 * into its range and calls onChange only when its position really moves, and CheckBox and ComboBox
 * call their handlers on each change made from code. SpinEdit keeps whatever value it is handed
 * and formats its display text from a pattern, while formatFixed rounds numbers to a fixed count
 * of decimals. Observers added to a control are told before its onChange reaction runs, and only
 * when something actually changes, including the enabled and visible flags.
 */
#include "params/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace servoprog {
namespace {

TEST(TrackBar, ClampsAndReactsOnlyToRealChanges) {
    // Arguments are the lower bound, the upper bound and the starting position. The start is
    // clamped as well, as TrackBar(0, 3, 9) reading 3 shows.
    TrackBar bar(100, 255, 100);
    std::vector<int> seen;
    bar.onChange = [&] { seen.push_back(bar.position()); };

    const struct {
        int asked;
        int held;
    } steps[] = {{50, 100}, {120, 120}, {120, 120}, {300, 255}, {256, 255}, {-5, 100}};
    for (const auto& s : steps) {
        bar.setPosition(s.asked);
        EXPECT_EQ(bar.position(), s.held) << "asked " << s.asked;
    }
    // Only three steps moved the bar: 100 to 120, 120 to 255 (asked 300) and 255 to 100 (asked
    // -5). Asking 50 at the lower bound, repeating 120 and asking 256 against 255 fire nothing.
    EXPECT_EQ(seen, (std::vector<int>{120, 255, 100}));
    EXPECT_EQ(TrackBar(0, 3, 9).position(), 3);
}

TEST(CheckBox, ReactsToEveryProgrammaticChangeEvenWhenDisabled) {
    CheckBox box("Narrow Band");
    int clicks = 0;
    box.onClick = [&] { ++clicks; };
    box.setEnabled(false);
    box.setChecked(true);
    box.setChecked(true);
    box.setChecked(false);
    // A repeated setChecked(true) counts once, and being disabled does not silence the handler.
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(box.enabled());
    EXPECT_EQ(box.caption(), "Narrow Band");
}

TEST(SpinEdit, KeepsTheExactValueItIsHanded) {
    SpinEdit edit(1.5, 0, 10.5, 0.2, "0.0 S");
    const double values[] = {8.466, 26.01, -1.0, 0.30000000000000004};
    for (double v : values) {
        edit.setValue(v);
        // Values outside the 0 to 10.5 range, or off the 0.2 step, come back unchanged; only
        // inUserRange applies the bounds, inclusively.
        EXPECT_EQ(edit.value(), v);
    }
    EXPECT_TRUE(edit.inUserRange(10.5));
    EXPECT_FALSE(edit.inUserRange(10.51));
    EXPECT_FALSE(edit.inUserRange(-0.1));
}

TEST(SpinEdit, DisplayTextFollowsTheFormat) {
    const struct {
        double value;
        const char* format;
        const char* text;
    } cases[] = {{1.5, "0.0 S", "1.5 S"}, {5, "0.0 S", "5.0 S"}, {28.627451, "0.0 %", "28.6 %"},
                 {8.466, "0.0 S", "8.5 S"}, {7, "0", "7"}, {2.25, "0.00", "2.25"}};
    for (const auto& c : cases) {
        SpinEdit edit(c.value, 0, 100, 1, c.format);
        EXPECT_EQ(edit.displayText(), c.text) << c.format;
    }
}

TEST(ComboBox, ItemIndexStaysWithinItsItems) {
    ComboBox list({"Release", "Keep Position", "Go Neutral Position"}, 0);
    int changes = 0;
    list.onChange = [&] { ++changes; };
    list.setItemIndex(2);
    list.setItemIndex(2);
    EXPECT_EQ(list.itemIndex(), 2);
    EXPECT_EQ(changes, 1);
    // Out-of-range indices throw and leave the selection where it was.
    EXPECT_THROW(list.setItemIndex(3), std::out_of_range);
    EXPECT_THROW(list.setItemIndex(-2), std::out_of_range);
    EXPECT_EQ(list.itemIndex(), 2);
}

TEST(Observers, SeeTheNewStateBeforeTheReactionAndCanLeave) {
    TrackBar bar(0, 255, 22);
    Label label("");
    std::vector<std::string> events;
    bar.onChange = [&] {
        events.push_back("reaction");
        label.setText(std::to_string(bar.position()));
    };
    const int barHandle = bar.addObserver([&] { events.push_back("bar " + std::to_string(bar.position())); });
    label.addObserver([&] { events.push_back("label " + label.text()); });

    bar.setPosition(40);
    // The bar's observer runs first, then onChange, then the label's observer, which fires because
    // the reaction's setText changed the text.
    EXPECT_EQ(events, (std::vector<std::string>{"bar 40", "reaction", "label 40"}));

    events.clear();
    bar.removeObserver(barHandle);
    bar.setPosition(41);
    label.setText("41");  // unchanged text: nobody is told
    EXPECT_EQ(events, (std::vector<std::string>{"reaction", "label 41"}));
}

TEST(Observers, AreToldOfEnabledAndVisibleChanges) {
    SpinEdit edit(60, 29, 100, 0.1, "0.0 %");
    TrackBar bar(0, 2, 0);
    int told = 0;
    edit.addObserver([&] { ++told; });
    bar.addObserver([&] { ++told; });
    edit.setEnabled(false);
    edit.setEnabled(false);
    bar.setVisible(false);
    edit.setValue(60);
    // Only the first setEnabled(false) and the setVisible(false) count. Repeating the disable and
    // setting the same value tell nobody.
    EXPECT_EQ(told, 2);
}

TEST(FormatFixed, RoundsToTheGivenDecimalsWithAPoint) {
    EXPECT_EQ(formatFixed(39.2156, 1), "39.2");
    // Rounds to the nearest value at the given decimals, on either side of zero, and pads with
    // zeros as 100.0 shows.
    EXPECT_EQ(formatFixed(-0.06, 1), "-0.1");
    EXPECT_EQ(formatFixed(100, 1), "100.0");
}

}  // namespace
}  // namespace servoprog
