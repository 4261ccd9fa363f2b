// One entry per setting of both editor pages: everything the window, servoctl
// and the codec need to know about it besides its place in a layout, its
// bytes in the image included. Adding a setting is an entry here, with its
// SettingId (settings.h) as its typed name, and its place in each layout.
#pragma once

#include "parameter_image.h"
#include "settings.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace servoprog {

enum class SettingPage { FamilyA, FamilyB };

// Range: a track bar, clamped to min..max. Flag: a check box, 0 or 1.
// Choice: a drop-down list, an index into the words. LevelTime, LevelPower:
// a spin edit of an overload level; it keeps any finite double, min..max
// being what a user may enter.
enum class SettingKind { Range, Flag, Choice, LevelTime, LevelPower };

// How the form writes a value: value * times / per with `decimals`, then
// `suffix` ("PWM Power: 39.2 %" shows position 100 as 100 * 100 / 255).
// A setting with words shows the word instead.
struct ShownAs {
    double times = 1;
    double per = 1;
    int decimals = 0;
    std::string_view suffix{};
};

// A label beside the control that its reaction rewrites: `prefix` and the
// shown value, or `caption` until the setting first changes.
struct ValueLabel {
    std::string_view control{};  // empty where the setting has none
    std::string_view prefix{};
    std::string_view caption{};
};

// Where a setting's value sits in the image and how it is written there
// (settings_codec.h reads and writes it; rules that span settings live there).
//   Bytes       value * scale + the place's bias, low 8 bits, in each place
//   Words       the value in each place's word
//   Power, Time one byte: powerToStore/powerToShow, timeToStore/timeToShow
//   Flags       byte 37's bits under `mask`: patterns[value]; bits that no
//               value has read as 0; a store that changes them also flips
//               the `flips` bits
//   PulseRange  the pulse limits and, where `mask` names one, a Flags bit:
//               the codec's pulse-range rule writes them for three settings
// A show reads the first place.
enum class Coding { Bytes, Words, Power, Time, Flags, PulseRange };

struct Place {
    std::size_t at;
    int bias = 0;
};

struct ImageField {
    Coding coding{};
    std::vector<Place> places{};
    int scale = 1;
    std::uint8_t mask = 0;
    std::vector<std::uint8_t> patterns{};
    std::uint8_t flips = 0;
};

// The control is disabled while `setting` is `checked`.
struct DisabledWhile {
    SettingId setting;
    bool checked;
};

// What the window tells a user who points at the control (the tip: one
// plain sentence, %1 standing for the range, "from 0 to 255", or for a list
// its items in order) and a screen reader (the spoken name).
struct Help {
    std::string_view spoken{};
    std::string_view tip{};
};

struct Setting {
    SettingId id{};
    SettingPage page{};
    std::string_view name{};     // stable: servoctl, JSON, the page
    std::string_view control{};  // the form's name for its control
    std::string_view caption{};  // check box caption, or the form's label for it
    SettingKind kind{};
    double min = 0;
    double max = 1;
    double step = 1;
    double initial = 0;
    std::string_view unit{};  // of the value itself; empty for positions, flags, items
    // servoctl prints the value with this many: enough that the text reads
    // back as the same byte (a power in steps of 100/255 % needs three: one,
    // as the form shows it, would turn byte 73's 28.6 into byte 72).
    int decimals = 0;
    std::vector<std::string_view> words{};
    // Shorter spellings servoctl takes for some of the words, and their values.
    std::vector<std::pair<std::string_view, int>> aliases{};
    ShownAs shown{};
    ValueLabel label{};
    std::optional<DisabledWhile> disabledWhile{};
    ImageField image{};
    // What a store writes from it: `image`'s bits and what the codec's rules
    // add (ownedBits, settings_codec.h); the registry fills it in.
    std::vector<ImageBits> bits{};
    Help help{};  // none for a control never shown
};

// Every setting, in SettingId order.
const std::vector<Setting>& settingRegistry();
const Setting& setting(SettingId id);
// The page's settings in registry order.
std::vector<const Setting*> settingsOf(SettingPage page);
// nullptr when the page has no setting of that name.
const Setting* findSetting(SettingPage page, std::string_view name);

bool isEnabled(const Settings& settings, SettingId id);

// The form's text for a value of a range, choice or level: its word, or as
// `shown` says ("1.5 S"). A flag shows its caption, checked or not.
std::string shownText(const Setting& setting, double value);
// servoctl's text for a value: "true" or "false" for a flag, else the number
// with the setting's decimals.
std::string valueText(const Setting& setting, double value);
// The setting's help tip with its range put in ("from 39.2 % to 100 %",
// "from Ultra High to Low": values as the form shows them, without trailing
// zeros, the form's "S" written as the unit s) or a list's items.
std::string helpText(const Setting& setting);
// The text of the setting's value label; empty where it has none.
std::string labelText(const Settings& settings, SettingId id);

}  // namespace servoprog
