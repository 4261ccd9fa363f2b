#include "editor_io.h"

#include "command.h"
#include "params/parameter_image.h"
#include "params/setting_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cctype>
#include <iomanip>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <variant>

namespace servoctl {
namespace {

using servoprog::CheckBox;
using servoprog::ComboBox;
using servoprog::EditorSetting;
using servoprog::FamilyAEditor;
using servoprog::FamilyBEditor;
using servoprog::SpinEdit;
using servoprog::TrackBar;

using A = FamilyAEditor;
using B = FamilyBEditor;

// What servoctl adds to a setting of the core's table: the text the window
// shows for it, what disables its control, if anything can, and for a
// setting whose values the window shows as words, the word for a value.
template <class Editor>
struct Shown {
    std::string_view name;
    std::string (*text)(const Editor&);
    std::string_view disabledWhile = {};
    std::string (*valueName)(const Editor&, int value) = nullptr;
};

// Shorter spellings a user may type for the words of a setting, and the
// values they stand for.
std::vector<std::pair<std::string_view, int>> shortNames(std::string_view setting) {
    if (setting == "sensitivity") return {{"medium", 2}};
    if (setting == "standard_range") return {{"500~2500", 0}, {"900~2100", 1}, {"1100~1900", 2}};
    if (setting == "lost_signal") return {{"release", 0}, {"keep", 1}, {"neutral", 2}};
    return {};
}

template <class Editor>
struct Setting {
    const EditorSetting<Editor>& core;
    Shown<Editor> shown;
    std::string_view name() const { return core.name; }
};

// The core's table in its order, each setting with what servoctl adds; a
// setting the core has and servoctl does not show is a mistake made here.
template <class Editor>
std::vector<Setting<Editor>> joined(const std::vector<EditorSetting<Editor>>& core,
                                    const std::vector<Shown<Editor>>& shown) {
    std::vector<Setting<Editor>> settings;
    for (const auto& setting : core) {
        const auto found = std::find_if(shown.begin(), shown.end(), [&](const auto& s) { return s.name == setting.name; });
        if (found == shown.end()) throw std::logic_error("servoctl does not show " + std::string(setting.name));
        settings.push_back({setting, *found});
    }
    return settings;
}

std::string rangeName(const A&, int position) {
    return std::string(servoprog::rangeText(servoprog::standardMode(position)));
}

const std::vector<Setting<A>>& familyA() {
    static const std::vector<Setting<A>> settings = joined<A>(
        servoprog::familyASettings(),
        {
            {"angle", [](const A& e) { return e.lbl2.text(); }},
            {"neutral", [](const A& e) { return e.lbl6.text(); }},
            {"pwm", [](const A& e) { return e.lbl3.text(); }},
            {"damping", [](const A& e) { return e.lbl4.text(); }},
            {"sensitivity", [](const A& e) { return e.lbl5.text(); }, {},
             [](const A&, int position) { return std::string(servoprog::sensitivityWord(position)); }},
            {"standard_range", [](const A& e) { return "PPM Range: " + rangeName(e, e.rztrPPM.position()); }, {},
             &rangeName},
            {"narrow_band", [](const A& e) { return e.ckNB.caption(); }, "ssr=true"},
            {"ssr", [](const A& e) { return e.ckSSR.caption(); }, "narrow_band=true"},
            {"soft_start", [](const A& e) { return e.ckSoftStart.caption(); }},
            {"inversion", [](const A& e) { return e.ckInv.caption(); }},
            {"lost_signal",
             [](const A& e) {
                 const int index = e.cbbLostPPM.itemIndex();
                 return e.lbl7.text() + ": " + (index < 0 ? std::string() : e.cbbLostPPM.items()[index]);
             },
             {}, [](const A& e, int index) { return e.cbbLostPPM.items()[index]; }},
            {"overload", [](const A& e) { return e.ckOLpro.caption(); }},
            {"l1_time", [](const A& e) { return e.lbl8.text() + e.edtL1Time.displayText(); }, "overload=false"},
            {"l1_power", [](const A& e) { return e.lbl8.text() + e.edtL1PWM.displayText(); }, "overload=false"},
            {"l2_time", [](const A& e) { return e.lbl9.text() + e.edtL2Time.displayText(); }, "overload=false"},
            {"l2_power", [](const A& e) { return e.lbl9.text() + e.edtL2PWM.displayText(); }, "overload=false"},
            {"l3_time", [](const A& e) { return e.lbl10.text() + e.edtL3Time.displayText(); }, "overload=false"},
            {"l3_power", [](const A& e) { return e.lbl10.text() + e.edtL3PWM.displayText(); }, "overload=false"},
        });
    return settings;
}

const std::vector<Setting<B>>& familyB() {
    static const std::vector<Setting<B>> settings = joined<B>(servoprog::familyBSettings(),
                                                              {
                                                                  {"inversion", [](const B& e) { return e.ck1.caption(); }},
                                                                  {"pwm", [](const B& e) { return e.lbl13.text(); }},
                                                                  {"proptl", [](const B& e) { return e.lbl12.text(); }},
                                                              });
    return settings;
}

template <class Editor>
std::string valueText(const Editor& editor, const Setting<Editor>& setting) {
    return servoprog::settingValueText(editor, setting.core);
}

template <class Editor>
bool enabled(const Editor& editor, const Setting<Editor>& setting) {
    return std::visit(
        [&](auto member) {
            const auto& control = editor.*member;
            if constexpr (requires { control.enabled(); })
                return control.enabled();
            else
                return true;
        },
        setting.core.control);
}

template <class Editor>
void printTable(std::ostream& out, const Editor& editor, const std::vector<Setting<Editor>>& settings) {
    std::size_t nameWidth = 0, valueWidth = 0;
    for (const auto& setting : settings) {
        nameWidth = std::max(nameWidth, setting.name().size());
        valueWidth = std::max(valueWidth, valueText(editor, setting).size());
    }
    for (const auto& setting : settings) {
        out << std::left << std::setw(static_cast<int>(nameWidth + 2)) << setting.name()
            << std::setw(static_cast<int>(valueWidth + 2)) << valueText(editor, setting) << setting.shown.text(editor);
        if (!enabled(editor, setting)) out << " (disabled)";
        out << '\n';
    }
}

template <class Editor>
void printJson(std::ostream& out, const Editor& editor, const std::vector<Setting<Editor>>& settings) {
    out << '{';
    const char* separator = "";
    for (const auto& setting : settings) {
        out << separator << '"' << setting.name() << "\":" << valueText(editor, setting);
        separator = ",";
    }
    out << "}\n";
}

template <class Editor>
std::string namesOf(const std::vector<Setting<Editor>>& settings) {
    std::string names;
    for (const auto& setting : settings) names += (names.empty() ? "" : ", ") + std::string(setting.name());
    return names;
}

[[noreturn]] void usage(const std::string& message) { throw CommandFailure(kExitUsage, message); }

template <class Number>
bool parseWhole(std::string_view text, Number& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Names compare case-insensitively, with '_' and '-' for a blank, so a
// shell needs no quotes: keep_position, Go-Neutral-Position.
std::string folded(std::string_view text) {
    std::string out;
    for (char c : text)
        out += c == '_' || c == '-' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The position or index a value names, from `first` to `last`: its number,
// or for a setting shown as words one of those or of their short spellings.
template <class Editor>
std::optional<int> wholeValue(const Editor& editor, const Setting<Editor>& setting, std::string_view value,
                              int first, int last) {
    int number = 0;
    if (parseWhole(value, number)) return number >= first && number <= last ? std::optional(number) : std::nullopt;
    if (setting.shown.valueName == nullptr) return std::nullopt;
    const std::string wanted = folded(value);
    for (int v = first; v <= last; ++v)
        if (folded(setting.shown.valueName(editor, v)) == wanted) return v;
    for (const auto& [spelling, v] : shortNames(setting.name()))
        if (folded(spelling) == wanted) return v;
    return std::nullopt;
}

template <class Editor>
std::string namedValues(const Editor& editor, const Setting<Editor>& setting, int first, int last) {
    std::string allowed;
    for (int v = first; v <= last; ++v)
        allowed += (v == first ? "" : v == last ? " or " : ", ") + std::to_string(v) + " (" +
                   setting.shown.valueName(editor, v) + ")";
    return allowed;
}

// A value as the control takes it: a position or index, a checked state, or
// a number.
using Value = std::variant<int, bool, double>;

// The value `text` stands for, checked against what a user could enter in
// the window; the control's state (enabled or not) plays no part.
template <class Editor>
Value parseValue(const Editor& editor, const Setting<Editor>& setting, std::string_view text) {
    const std::string name(setting.name());
    const std::string quoted = ", not '" + std::string(text) + "'";
    return std::visit(
        [&](auto member) -> Value {
            const auto& control = editor.*member;
            using Control = std::decay_t<decltype(control)>;
            if constexpr (std::is_same_v<Control, TrackBar> || std::is_same_v<Control, ComboBox>) {
                int first = 0, last = 0;
                if constexpr (std::is_same_v<Control, TrackBar>) {
                    first = control.min();
                    last = control.max();
                } else {
                    last = static_cast<int>(control.items().size()) - 1;
                }
                if (const auto v = wholeValue(editor, setting, text, first, last)) return *v;
                if (setting.shown.valueName != nullptr)
                    usage(name + " must be " + namedValues(editor, setting, first, last) + quoted);
                usage(name + " must be a whole number from " + std::to_string(first) + " to " +
                      std::to_string(last) + quoted);
            } else if constexpr (std::is_same_v<Control, CheckBox>) {
                if (text != "true" && text != "false") usage(name + " must be true or false" + quoted);
                return text == "true";
            } else {
                double number = 0;
                if (!parseWhole(text, number) || !std::isfinite(number) || !control.inUserRange(number))
                    usage(name + " must be a number from " + servoprog::shortestText(control.min()) + " to " +
                          servoprog::shortestText(control.max()) + quoted);
                return number;
            }
        },
        setting.core.control);
}

// Returns the note for a number the servo cannot hold: "l1_time=2.0 is
// stored as 1.938"; empty when it holds it.
template <class Editor>
std::string applyOne(Editor& editor, const Setting<Editor>& setting, std::string_view text) {
    const Value value = parseValue(editor, setting, text);
    std::string note;
    const std::string disabled =
        std::string(setting.name()) + " cannot be changed while " + std::string(setting.shown.disabledWhile);
    std::visit(
        [&](auto member) {
            auto& control = editor.*member;
            using Control = std::decay_t<decltype(control)>;
            if constexpr (std::is_same_v<Control, TrackBar>) {
                control.setPosition(std::get<int>(value));
            } else if constexpr (std::is_same_v<Control, CheckBox>) {
                const bool checked = std::get<bool>(value);
                if (!control.enabled() && checked != control.checked()) usage(disabled);
                control.setChecked(checked);
            } else if constexpr (std::is_same_v<Control, ComboBox>) {
                control.setItemIndex(std::get<int>(value));
            } else {
                const double number = std::get<double>(value);
                if (!control.enabled() && number != control.value()) usage(disabled);
                control.setValue(number);
                const std::string_view unit = setting.core.unit;
                const std::string stored = servoprog::unitText(control.stored(number), unit);
                if (stored != servoprog::unitText(number, unit))
                    note = std::string(setting.name()) + "=" + std::string(text) + " is stored as " + stored;
            }
        },
        setting.core.control);
    return note;
}

// NAME and VALUE of a NAME=VALUE setting; `names` lists the settings for the
// message when it has no '='.
std::pair<std::string_view, std::string_view> split(std::string_view text, const std::string& names) {
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        usage("'" + std::string(text) + "' is not a setting; write NAME=VALUE with NAME one of: " + names);
    return {text.substr(0, equals), text.substr(equals + 1)};
}

template <class Editor>
const Setting<Editor>* find(const std::vector<Setting<Editor>>& settings, std::string_view name) {
    for (const auto& setting : settings)
        if (setting.name() == name) return &setting;
    return nullptr;
}

template <class Editor>
std::vector<std::string> apply(Editor& editor, const std::vector<Setting<Editor>>& settings,
                               const std::vector<std::string>& given) {
    std::vector<std::string> notes;
    for (const std::string& text : given) {
        const auto [name, value] = split(text, namesOf(settings));
        const Setting<Editor>* found = find(settings, name);
        if (found == nullptr)
            usage("unknown setting '" + std::string(name) + "'; the settings are: " + namesOf(settings));
        if (std::string note = applyOne(editor, *found, value); !note.empty()) notes.push_back(std::move(note));
    }
    return notes;
}

}  // namespace

void printEditor(std::ostream& out, const FamilyAEditor& editor) { printTable(out, editor, familyA()); }
void printEditor(std::ostream& out, const FamilyBEditor& editor) { printTable(out, editor, familyB()); }
void printEditorJson(std::ostream& out, const FamilyAEditor& editor) { printJson(out, editor, familyA()); }
void printEditorJson(std::ostream& out, const FamilyBEditor& editor) { printJson(out, editor, familyB()); }

std::vector<std::string> applySettings(FamilyAEditor& editor, const std::vector<std::string>& settings) {
    return apply(editor, familyA(), settings);
}
std::vector<std::string> applySettings(FamilyBEditor& editor, const std::vector<std::string>& settings) {
    return apply(editor, familyB(), settings);
}

void checkSettings(const std::vector<std::string>& settings) {
    const std::string names = "family A: " + namesOf(familyA()) + "; family B: " + namesOf(familyB());
    const FamilyAEditor editorA;
    const FamilyBEditor editorB;
    for (const std::string& text : settings) {
        const auto [name, value] = split(text, names);
        const Setting<A>* inA = find(familyA(), name);
        const Setting<B>* inB = find(familyB(), name);
        if (inA == nullptr && inB == nullptr)
            usage("unknown setting '" + std::string(name) + "'; the settings are " + names);
        // A name both families have is good when either takes the value;
        // the servo's family decides after the read.
        if (inB != nullptr) {
            try {
                parseValue(editorB, *inB, value);
                continue;
            } catch (const CommandFailure&) {
                if (inA == nullptr) throw;
            }
        }
        parseValue(editorA, *inA, value);
    }
}

namespace {

// A bar of at most this many positions offers each of them.
constexpr int kPositionsOffered = 10;

template <class Editor>
void addValueWords(const std::vector<Setting<Editor>>& settings, const std::string& name,
                   std::vector<std::string>& words) {
    const Setting<Editor>* setting = find(settings, name);
    if (setting == nullptr) return;
    const Editor editor;
    std::visit(
        [&](auto member) {
            const auto& control = editor.*member;
            using Control = std::decay_t<decltype(control)>;
            int first = 0, last = -1;
            if constexpr (std::is_same_v<Control, CheckBox>) {
                words.insert(words.end(), {"true", "false"});
            } else if constexpr (std::is_same_v<Control, TrackBar>) {
                first = control.min();
                last = control.max();
            } else if constexpr (std::is_same_v<Control, ComboBox>) {
                last = static_cast<int>(control.items().size()) - 1;
            }
            if (last - first >= kPositionsOffered && setting->shown.valueName == nullptr) return;
            for (int v = first; v <= last; ++v) {
                words.push_back(std::to_string(v));
                if (setting->shown.valueName == nullptr) continue;
                std::string word = setting->shown.valueName(editor, v);
                std::replace(word.begin(), word.end(), ' ', '_');
                words.push_back(word);
            }
        },
        setting->core.control);
}

}  // namespace

std::vector<std::string> settingValueWords(const std::string& name) {
    std::vector<std::string> words;
    addValueWords(familyA(), name, words);
    addValueWords(familyB(), name, words);
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

std::string familyASettingNames() { return namesOf(familyA()); }
std::string familyBSettingNames() { return namesOf(familyB()); }

}  // namespace servoctl
