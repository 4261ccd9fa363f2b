// The settings model against a record of what the form's own headless
// controls did (FamilyAEditor, FamilyBEditor and their codec, since
// replaced): the same seeded random sequences of shown images, edits
// (clamped, refused and programmatic ones) and stores, and after every step
// the same values, enabled states, label and field texts, and stored bytes.
// old_editor_recording.h holds the record: a digest of every line of 3000
// sequences and the first three in full. How it was made and how to make it
// again is written at its top.
#include "params/setting_rules.h"
#include "params/settings_codec.h"

#include "old_editor_recording.h"
#include "random_edits.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace servoprog {
namespace {

using namespace testing_support;

std::vector<std::string> runOnSettings(const std::vector<Edit>& edits) {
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
}

TEST(SettingsRecorded, SeededRandomSequencesGiveWhatTheFormsControlsGave) {
    const std::string recorded(kOldEditorRecording);
    const std::string now = recording(&runOnSettings, 3000, 3);
    // The first line carries the digest; on a difference, the sample shows where.
    EXPECT_EQ(now.substr(0, now.find('\n')), recorded.substr(0, recorded.find('\n')));
    std::istringstream nowLines(now), recordedLines(recorded);
    std::string nowLine, recordedLine;
    int line = 1;
    while (std::getline(recordedLines, recordedLine)) {
        ASSERT_TRUE(std::getline(nowLines, nowLine)) << "line " << line << " missing";
        ASSERT_EQ(nowLine, recordedLine) << "line " << line;
        ++line;
    }
    EXPECT_FALSE(std::getline(nowLines, nowLine)) << "more lines than recorded";
}

}  // namespace
}  // namespace servoprog
