// The settings model against the form's headless controls it replaces: the
// same random images shown, the same random edits made (clamped, refused and
// programmatic ones included), and after every step the same values, enabled
// states and label texts, and byte for byte the same stored images.
//
// SERVOPROG_SIDE_BY_SIDE_RUNS sets how many random sequences run (3000 unless
// given); each shows fresh random images and makes up to 12 random steps.
#include "params/codec.h"
#include "params/conversions.h"
#include "params/setting_registry.h"
#include "params/setting_rules.h"
#include "params/setting_table.h"
#include "params/settings_codec.h"

#include "random_edits.h"
#include "random_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace servoprog {
namespace {

using testing_support::randomImage;
using testing_support::randomValue;

// One FamilyAEditor and one FamilyBEditor, the form's controls that Settings is compared against.
// The helpers below reach their members only through withOldControl.
struct OldPages {
    FamilyAEditor a;
    FamilyBEditor b;
};

// Runs `use` on the old control of a registry entry, found in the old table
// by the entry's name.
template <class Pages, class Use>
void withOldControl(Pages& pages, const Setting& entry, Use use) {
    // Finds the table row whose name matches the registry entry and applies use to the editor
    // member named by that row's variant of member pointers. A registry name missing from the
    // table throws logic_error, so the registry and the table cannot drift apart silently.
    const auto visit = [&](auto& editor, const auto& table) {
        for (const auto& old : table)
            if (old.name == entry.name) return std::visit([&](auto member) { use(editor.*member); }, old.control);
        throw std::logic_error("the old table has no " + std::string(entry.name));
    };
    // The entry's page decides which editor and which table are searched.
    if (entry.page == SettingPage::FamilyA)
        visit(pages.a, familyASettings());
    else
        visit(pages.b, familyBSettings());
}

// Reads a control as a double: a track bar's position, 1 or 0 for a check box, a combo box's
// index, a spin edit's value. A control of any other type leaves 0.
double oldValue(const OldPages& pages, const Setting& entry) {
    double value = 0;
    withOldControl(pages, entry, [&](const auto& control) {
        using Control = std::decay_t<decltype(control)>;
        if constexpr (std::is_same_v<Control, TrackBar>) value = control.position();
        if constexpr (std::is_same_v<Control, CheckBox>) value = control.checked();
        if constexpr (std::is_same_v<Control, ComboBox>) value = control.itemIndex();
        if constexpr (std::is_same_v<Control, SpinEdit>) value = control.value();
    });
    return value;
}

// A control with no enabled() member counts as enabled; the requires expression decides this at
// compile time for each control type.
bool oldEnabled(const OldPages& pages, const Setting& entry) {
    bool enabled = true;
    withOldControl(pages, entry, [&](const auto& control) {
        if constexpr (requires { control.enabled(); }) enabled = control.enabled();
    });
    return enabled;
}

// Throws what the control throws.
void setOld(OldPages& pages, const Setting& entry, double value) {
    // The cast truncates toward zero for setPosition and setItemIndex, and a check box is checked
    // for any nonzero value.
    withOldControl(pages, entry, [&](auto& control) {
        using Control = std::decay_t<decltype(control)>;
        if constexpr (std::is_same_v<Control, TrackBar>) control.setPosition(static_cast<int>(value));
        if constexpr (std::is_same_v<Control, CheckBox>) control.setChecked(value != 0);
        if constexpr (std::is_same_v<Control, ComboBox>) control.setItemIndex(static_cast<int>(value));
        if constexpr (std::is_same_v<Control, SpinEdit>) control.setValue(value);
    });
}

// Maps the label names used by the registry to the eight label members. An unknown name throws
// logic_error rather than being compared with nothing.
const Label& oldLabel(const OldPages& pages, std::string_view name) {
    const std::pair<std::string_view, const Label*> labels[] = {
        {"lbl1", &pages.a.lbl1}, {"lbl2", &pages.a.lbl2},   {"lbl3", &pages.a.lbl3},  {"lbl4", &pages.a.lbl4},
        {"lbl5", &pages.a.lbl5}, {"lbl6", &pages.a.lbl6},   {"lbl12", &pages.b.lbl12}, {"lbl13", &pages.b.lbl13}};
    for (const auto& [labelName, label] : labels)
        if (labelName == name) return *label;
    throw std::logic_error("no old label " + std::string(name));
}

// The first way the two differ, or an empty text.
std::string difference(const OldPages& pages, const Settings& settings) {
    std::ostringstream out;
    // Seventeen significant digits print any double exactly enough that two different values never
    // look the same in the message.
    out.precision(17);
    // Entries are compared in registry order, and the first entry with a difference ends the
    // search.
    for (const Setting& entry : settingRegistry()) {
        const double old = oldValue(pages, entry);
        // Value is checked first, then enabled state, then the label; the else chain reports only
        // the first of these for an entry.
        if (old != settings[entry.id]) out << entry.name << " is " << settings[entry.id] << ", was " << old;
        else if (oldEnabled(pages, entry) != isEnabled(settings, entry.id))
            out << entry.name << " enabled is " << isEnabled(settings, entry.id);
        else if (!entry.label.control.empty() &&
                 oldLabel(pages, entry.label.control).text() != labelText(settings, entry.id))
            out << entry.label.control << " reads '" << labelText(settings, entry.id) << "', was '"
                << oldLabel(pages, entry.label.control).text() << "'";
        // Shown text is checked on its own for controls that have displayText, so its message can
        // follow one from the chain above.
        withOldControl(pages, entry, [&](const auto& control) {
            if constexpr (requires { control.displayText(); })
                if (control.displayText() != shownText(entry, settings[entry.id]))
                    out << entry.name << " shows '" << shownText(entry, settings[entry.id]) << "', showed '"
                        << control.displayText() << "'";
        });
        // A write position past 0 means something was reported for this entry.
        if (out.tellp() > 0) return out.str();
    }
    return {};
}

// What a layout takes from the registry: ranges, steps, captions, words.
TEST(SettingsSideBySide, TheRegistryDescribesTheFormsControls) {
    // A default OldPages is enough here, because only fixed ranges, steps, captions and items are
    // read.
    const OldPages pages;
    for (const Setting& entry : settingRegistry()) {
        // Each control kind is checked on the properties it has: limits for track bars and spin
        // edits, the increment for spin edits as well, the caption for check boxes, and the item
        // words for combo boxes.
        withOldControl(pages, entry, [&](const auto& control) {
            using Control = std::decay_t<decltype(control)>;
            if constexpr (std::is_same_v<Control, TrackBar>) {
                EXPECT_EQ(control.min(), entry.min) << entry.name;
                EXPECT_EQ(control.max(), entry.max) << entry.name;
            }
            if constexpr (std::is_same_v<Control, CheckBox>) {
                EXPECT_EQ(control.caption(), entry.caption);
            }
            if constexpr (std::is_same_v<Control, ComboBox>) {
                EXPECT_EQ(control.items(), std::vector<std::string>(entry.words.begin(), entry.words.end()));
            }
            if constexpr (std::is_same_v<Control, SpinEdit>) {
                EXPECT_EQ(control.min(), entry.min) << entry.name;
                EXPECT_EQ(control.max(), entry.max) << entry.name;
                EXPECT_EQ(control.increment(), entry.step) << entry.name;
            }
        });
    }
    // These captions sit on separate labels of the form, lbl7 to lbl10, rather than on a control.
    EXPECT_EQ(setting(SettingId::LostSignal).caption, pages.a.lbl7.text());
    EXPECT_EQ(setting(SettingId::L1Time).caption, pages.a.lbl8.text());
    EXPECT_EQ(setting(SettingId::L2Power).caption, pages.a.lbl9.text());
    EXPECT_EQ(setting(SettingId::L3Time).caption, pages.a.lbl10.text());
    // Each of the four sensitivity words must equal sensitivityWord at that position.
    for (int position = 0; position < 4; ++position)
        EXPECT_EQ(setting(SettingId::Sensitivity).words[position], sensitivityWord(position));
}

// Stores both pages of both into one random image; empty when the bytes agree.
std::string storedDifference(const OldPages& pages, const Settings& settings, std::mt19937& random) {
    // One base image serves all four stores, so only the writers can make a difference; drawing it
    // also advances random.
    const ParameterImage base = randomImage(random);
    ParameterImage oldA = base, newA = base, oldB = base, newB = base;
    StoreFamilyAParameters(pages.a, oldA);
    StoreFamilyAParameters(settings, newA);
    StoreFamilyBParameters(pages.b, oldB);
    StoreFamilyBParameters(settings, newB);
    // At each offset family A is checked before family B, and the first differing byte is
    // returned.
    for (std::size_t at = 0; at < kParameterImageSize; ++at) {
        if (oldA.byte(at) != newA.byte(at)) return "family A byte " + std::to_string(at);
        if (oldB.byte(at) != newB.byte(at)) return "family B byte " + std::to_string(at);
    }
    return {};
}

int runsWanted() {
    // An unset variable gives 3000 runs. atoi gives 0 for text that is not a number, so such a
    // value runs no sequences.
    const char* given = std::getenv("SERVOPROG_SIDE_BY_SIDE_RUNS");
    return given != nullptr ? std::atoi(given) : 3000;
}

// Drives OldPages and Settings in lockstep through random shows, stores and edits, and compares
// the full state after every step.
TEST(SettingsSideBySide, RandomImagesAndEditsGiveTheFormsValuesLabelsAndBytes) {
    // The fixed seed makes every run draw the same sequences, so a failure can be replayed from
    // its trace.
    std::mt19937 random(18);
    const auto& registry = settingRegistry();
    const int runs = runsWanted();
    // These counters only feed the summary printed at the end.
    long steps = 0, refused = 0, shown = 0, stored = 0;
    for (int run = 0; run < runs; ++run) {
        OldPages pages;
        Settings settings;
        std::ostringstream trace;
        trace.precision(17);
        trace << "run " << run << ':';
        // Counts a compared state and turns a difference into a failure that carries the trace of
        // the steps so far.
        const auto check = [&] {
            ++steps;
            const std::string found = difference(pages, settings);
            return found.empty() ? testing::AssertionSuccess() : testing::AssertionFailure() << found << "; " << trace.str();
        };
        // The fresh controls and the default Settings must agree before any step.
        ASSERT_TRUE(check());
        const int length = std::uniform_int_distribution<int>(1, 12)(random);
        for (int step = 0; step < length; ++step) {
            // Out of 100: below 15 shows a family A image, 15 to 21 a family B image, 22 to 31
            // compares stores, and 32 to 99 edits a setting.
            const int what = std::uniform_int_distribution<int>(0, 99)(random);
            if (what < 15) {
                const ParameterImage image = randomImage(random);
                ++shown;
                // The trace keeps each shown image's flag byte, so a failure message shows the
                // mode bits involved.
                trace << " showA(flags " << int(image.byte(offset::kFlags)) << ')';
                ShowFamilyAParameters(pages.a, image);
                ShowFamilyAParameters(settings, image);
            } else if (what < 22) {
                const ParameterImage image = randomImage(random);
                ++shown;
                trace << " showB";
                ShowFamilyBParameters(pages.b, image);
                ShowFamilyBParameters(settings, image);
            } else if (what < 32) {
                ++stored;
                const std::string found = storedDifference(pages, settings, random);
                ASSERT_EQ(found, "") << trace.str();
            } else {
                // A mode box now and then, so the interlock is met often.
                const Setting& entry = what < 47 ? setting(what % 2 ? SettingId::NarrowBand : SettingId::Ssr)
                                                 : registry[std::uniform_int_distribution<std::size_t>(
                                                       0, registry.size() - 1)(random)];
                // For draws 32 to 46 the edit goes to a mode box, odd draws to NarrowBand and even
                // ones to Ssr; from 47 on, any registry entry is drawn uniformly.
                const double value = randomValue(entry, random);
                trace << ' ' << entry.name << '=' << value;
                // Only out_of_range counts as a refusal, and any other exception escapes and fails
                // the test. Both sides must refuse the same edits.
                bool oldThrew = false, newThrew = false;
                try {
                    setOld(pages, entry, value);
                } catch (const std::out_of_range&) {
                    oldThrew = true;
                }
                try {
                    settings = withChange(settings, entry.id, value);
                } catch (const std::out_of_range&) {
                    newThrew = true;
                }
                ASSERT_EQ(newThrew, oldThrew) << trace.str();
                refused += newThrew;
            }
            ASSERT_TRUE(check());
        }
        // Each sequence ends with one store comparison, so every run compares bytes at least once.
        ++stored;
        ASSERT_EQ(storedDifference(pages, settings, random), "") << trace.str();
    }
    // Prints totals over all runs, so a run shows how many states, stores and refusals were really
    // compared.
    std::cout << runs << " sequences: " << shown << " random images shown, " << steps << " states and " << stored
              << " stores compared, " << refused << " refusals\n";
}

// The record settings_recorded_test.cpp holds the model to once the old
// controls are gone: made here from the old controls, and checked against
// the model made the same way. With SERVOPROG_RECORD_OLD_EDITOR=FILE it is
// written to FILE as old_editor_recording.h.
TEST(SettingsSideBySide, RecordsTheOldControls) {
    using namespace testing_support;
    // Builds a RecordedModel over fresh controls. Shows and stores go to the editors, and a change
    // returns false when the control throws out_of_range.
    const auto oldRun = [](const std::vector<Edit>& edits) {
        OldPages pages;
        RecordedModel model;
        model.showA = [&](const ParameterImage& image) { ShowFamilyAParameters(pages.a, image); };
        model.showB = [&](const ParameterImage& image) { ShowFamilyBParameters(pages.b, image); };
        model.store = [&](const ParameterImage& image) {
            std::pair<ParameterImage, ParameterImage> stored{image, image};
            StoreFamilyAParameters(pages.a, stored.first);
            StoreFamilyBParameters(pages.b, stored.second);
            return stored;
        };
        model.change = [&](SettingId id, double value) {
            try {
                setOld(pages, setting(id), value);
                return true;
            } catch (const std::out_of_range&) {
                return false;
            }
        };
        model.state = [&] {
            std::vector<SettingState> states;
            for (const Setting& entry : settingRegistry()) {
                // Label text is filled only for entries that name a label control, and shown text
                // only for controls that have displayText.
                SettingState state{oldValue(pages, entry), oldEnabled(pages, entry), "", ""};
                if (!entry.label.control.empty()) state.label = oldLabel(pages, entry.label.control).text();
                withOldControl(pages, entry, [&](const auto& control) {
                    if constexpr (requires { control.displayText(); }) state.shown = control.displayText();
                });
                states.push_back(state);
            }
            return states;
        };
        return recordedRun(model, edits);
    };
    // The same model over Settings, where shown text is given only for level settings. For the two
    // records to be equal, these must be exactly the entries whose controls have displayText.
    const auto newRun = [](const std::vector<Edit>& edits) {
        Settings settings;
        RecordedModel model;
        model.showA = [&](const ParameterImage& image) { ShowFamilyAParameters(settings, image); };
        model.showB = [&](const ParameterImage& image) { ShowFamilyBParameters(settings, image); };
        model.store = [&](const ParameterImage& image) {
            std::pair<ParameterImage, ParameterImage> stored{image, image};
            StoreFamilyAParameters(settings, stored.first);
            StoreFamilyBParameters(settings, stored.second);
            return stored;
        };
        model.change = [&](SettingId id, double value) {
            try {
                settings = withChange(settings, id, value);
                return true;
            } catch (const std::out_of_range&) {
                return false;
            }
        };
        model.state = [&] {
            std::vector<SettingState> states;
            for (const Setting& entry : settingRegistry()) {
                const bool level = entry.kind == SettingKind::LevelTime || entry.kind == SettingKind::LevelPower;
                states.push_back({settings[entry.id], isEnabled(settings, entry.id), labelText(settings, entry.id),
                                  level ? shownText(entry, settings[entry.id]) : ""});
            }
            return states;
        };
        return recordedRun(model, edits);
    };
    // 3000 sequences go into the digest and the first 3 are written line by line. Both records
    // must be equal before anything is written.
    const std::string record = recording(oldRun, 3000, 3);
    ASSERT_EQ(record, recording(newRun, 3000, 3));
    // With the variable set, the record is written as a header defining kOldEditorRecording as a
    // raw string literal. The record delimiter lets the text hold quotes and backslashes.
    if (const char* file = std::getenv("SERVOPROG_RECORD_OLD_EDITOR")) {
        std::ofstream out(file, std::ios::binary);
        out << "// What the form's headless controls (FamilyAEditor, FamilyBEditor and their\n"
               "// codec) did over 3000 seeded random sequences: recorded by\n"
               "// SettingsSideBySide.RecordsTheOldControls in\n"
               "// tests/params/settings_side_by_side_test.cpp, in the last commit that has\n"
               "// that file (git log -1 -- tests/params/settings_side_by_side_test.cpp).\n"
               "// To make it again, check that commit out, build params_tests and run, in\n"
               "// the source folder, with FILE this file's full path:\n"
               "//   SERVOPROG_RECORD_OLD_EDITOR=FILE build/asan/tests/params/params_tests\n"
               "//     --gtest_filter='*RecordsTheOldControls'\n"
               "// The first line: the number of sequences and the FNV-1a digest of all\n"
               "// their lines; then the first three sequences line by line.\n"
               "#pragma once\n\n#include <string_view>\n\n"
               "inline constexpr std::string_view kOldEditorRecording = R\"record(";
        out << record << ")record\";\n";
        // A failed open or write fails the test rather than leaving a partial header unnoticed.
        ASSERT_TRUE(out.good()) << file;
    }
}

}  // namespace
}  // namespace servoprog
