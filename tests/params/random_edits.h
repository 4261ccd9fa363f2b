// Random sequences of what a user and the codec do to the settings of both
// pages, and the text of the state each step leaves: the record that holds
// the settings model to what the form's own controls did
// (settings_recorded_test.cpp).
#pragma once

#include "params/conversions.h"
#include "params/decimal_text.h"
#include "params/setting_registry.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace servoprog::testing_support {

// The record must read the same from every standard library, and only the
// engine's numbers are the same in all (the distributions are each
// library's own), so the draws below use those numbers directly.
inline std::uint32_t draw(std::mt19937& random) { return static_cast<std::uint32_t>(random()); }
// A whole number from min to max (a span far below 2^32, so the bias of
// the remainder does not matter here).
inline int drawWhole(std::mt19937& random, long long min, long long max) {
    return static_cast<int>(min + static_cast<long long>(draw(random) % static_cast<std::uint32_t>(max - min + 1)));
}
inline bool drawChance(std::mt19937& random, double p) { return draw(random) < p * 4294967296.0; }
inline double drawReal(std::mt19937& random, double min, double max) {
    return min + (max - min) * (draw(random) / 4294967296.0);
}
inline ParameterImage drawImage(std::mt19937& random) {
    ParameterImage image;
    for (std::size_t at = 0; at < kParameterImageSize; ++at) image.setByte(at, static_cast<int>(draw(random) & 0xFF));
    return image;
}

// One step: show an image on a page, store both pages into an image, or
// change one setting.
struct Edit {
    enum class Kind { ShowA, ShowB, Store, Change };
    Kind kind = Kind::Change;
    ParameterImage image;
    SettingId id{};
    double value = 0;
};

// A value to set a setting to, in range or not, as a user or a program might.
inline double randomValue(const Setting& entry, std::mt19937& random) {
    const auto chance = [&](double p) { return drawChance(random, p); };
    const auto whole = [&](double min, double max) {
        return static_cast<double>(drawWhole(random, static_cast<long long>(min), static_cast<long long>(max)));
    };
    switch (entry.kind) {
    case SettingKind::Flag:
        return whole(0, 1);
    case SettingKind::Choice:
        // -1 (the old list's "nothing selected") is no setting the model takes.
        return chance(0.8) ? whole(entry.min, entry.max) : std::vector<double>{-3, -2, 3, 4, 100}[whole(0, 4)];
    case SettingKind::Range:
        if (chance(0.02)) return chance(0.5) ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
        return chance(0.7) ? whole(entry.min, entry.max) : whole(entry.min - 600, entry.max + 600);
    case SettingKind::LevelTime:
    case SettingKind::LevelPower:
        break;
    }
    const auto byte = static_cast<std::uint8_t>(whole(0, 255));
    if (chance(0.4)) return entry.kind == SettingKind::LevelTime ? timeToShow(byte) : powerToShow(byte);
    if (chance(0.5)) return whole(entry.min / entry.step, entry.max / entry.step) * entry.step;
    return drawReal(random, entry.min - 10, entry.max + 10);
}

// From 1 to 12 steps; a mode box now and then, so the interlock is met often.
inline std::vector<Edit> randomEdits(std::mt19937& random) {
    const auto& registry = settingRegistry();
    std::vector<Edit> edits(static_cast<std::size_t>(drawWhole(random, 1, 12)));
    for (Edit& edit : edits) {
        const int what = drawWhole(random, 0, 99);
        if (what < 32) {
            edit.kind = what < 15 ? Edit::Kind::ShowA : what < 22 ? Edit::Kind::ShowB : Edit::Kind::Store;
            edit.image = drawImage(random);
            continue;
        }
        const Setting& entry = what < 47 ? setting(what % 2 ? SettingId::NarrowBand : SettingId::Ssr)
                                         : registry[static_cast<std::size_t>(drawWhole(random, 0, static_cast<long long>(registry.size()) - 1))];
        edit.id = entry.id;
        edit.value = randomValue(entry, random);
    }
    return edits;
}

// What the window and servoctl see of one setting: its value, whether its
// control is enabled, its value label's text and a level's field text.
struct SettingState {
    double value = 0;
    bool enabled = true;
    std::string label;
    std::string shown;
};

// One line per step: "name=value" for every setting, "(off)" after a
// disabled one, the label and field text in quotes where it has them.
inline std::string stateText(const std::vector<SettingState>& states) {
    std::string text;
    const auto& registry = settingRegistry();
    for (std::size_t i = 0; i < states.size(); ++i) {
        const SettingState& state = states[i];
        text += (i == 0 ? "" : " ") + std::string(registry[i].name) + "=" + shortestText(state.value);
        if (!state.enabled) text += "(off)";
        if (!registry[i].label.control.empty()) text += " '" + state.label + "'";
        if (!state.shown.empty()) text += " '" + state.shown + "'";
    }
    return text;
}

inline std::string hexText(const ParameterImage& image) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t byte : image.bytes()) text += {kDigits[byte >> 4], kDigits[byte & 15]};
    return text;
}

// A model of both pages as the record sees it.
struct RecordedModel {
    std::function<void(const ParameterImage&)> showA, showB;
    // Both pages stored into copies of the image: family A's, family B's.
    std::function<std::pair<ParameterImage, ParameterImage>(const ParameterImage&)> store;
    // False when the change is refused (std::out_of_range).
    std::function<bool(SettingId, double)> change;
    std::function<std::vector<SettingState>()> state;
};

// The lines of one sequence run on a fresh model.
inline std::vector<std::string> recordedRun(const RecordedModel& model, const std::vector<Edit>& edits) {
    std::vector<std::string> lines{"start " + stateText(model.state())};
    for (const Edit& edit : edits) {
        switch (edit.kind) {
        case Edit::Kind::ShowA:
            model.showA(edit.image);
            lines.push_back("showA " + hexText(edit.image));
            break;
        case Edit::Kind::ShowB:
            model.showB(edit.image);
            lines.push_back("showB " + hexText(edit.image));
            break;
        case Edit::Kind::Store: {
            const auto [a, b] = model.store(edit.image);
            lines.push_back("store A " + hexText(a) + " B " + hexText(b));
            break;
        }
        case Edit::Kind::Change:
            lines.push_back(std::string(setting(edit.id).name) + "=" + shortestText(edit.value) +
                            (model.change(edit.id, edit.value) ? "" : " refused"));
            break;
        }
        lines.push_back(stateText(model.state()));
    }
    return lines;
}

inline std::uint64_t fnv1a(std::uint64_t hash, const std::string& text) {
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001B3ULL;
    return (hash ^ '\n') * 0x100000001B3ULL;
}

// The record of `runs` sequences from one seed, each on a model `fresh`
// makes: their count, a digest of every line (FNV-1a, 64 bits) and the
// lines of the first `sampleRuns` in full.
inline std::string recording(const std::function<std::vector<std::string>(const std::vector<Edit>&)>& run, int runs,
                             int sampleRuns) {
    std::mt19937 random(1800);
    std::uint64_t digest = 0xCBF29CE484222325ULL;
    std::string sample;
    for (int i = 0; i < runs; ++i) {
        for (const std::string& line : run(randomEdits(random))) {
            digest = fnv1a(digest, line);
            if (i < sampleRuns) sample += line + "\n";
        }
    }
    char digestText[17];
    std::snprintf(digestText, sizeof digestText, "%016llx", static_cast<unsigned long long>(digest));
    return "runs " + std::to_string(runs) + " digest " + digestText + "\n" + sample;
}

}  // namespace servoprog::testing_support
