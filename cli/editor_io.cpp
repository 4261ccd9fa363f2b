#include "editor_io.h"

#include "command.h"
#include "params/parameter_image.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <string_view>
#include <variant>

namespace servoctl {
namespace {

using servoprog::CheckBox;
using servoprog::ComboBox;
using servoprog::FamilyAEditor;
using servoprog::FamilyBEditor;
using servoprog::SpinEdit;
using servoprog::TrackBar;

// One setting: its command-line name, the control it goes through (as a
// member, so one table serves const and non-const editors), the text the
// window shows for it, and what disables the control, if anything can.
template <class Editor>
struct Setting {
    std::string_view name;
    std::variant<TrackBar Editor::*, CheckBox Editor::*, ComboBox Editor::*, SpinEdit Editor::*> control;
    std::string (*text)(const Editor&);
    std::string_view disabledWhile = {};
};

using A = FamilyAEditor;
using B = FamilyBEditor;

const std::vector<Setting<A>>& familyA() {
    static const std::vector<Setting<A>> settings = {
        {"angle", &A::rztrAngle, [](const A& e) { return e.lbl2.text(); }},
        {"neutral", &A::rztrNeutral, [](const A& e) { return e.lbl6.text(); }},
        {"pwm", &A::rztrPWM, [](const A& e) { return e.lbl3.text(); }},
        {"damping", &A::rztrDamping, [](const A& e) { return e.lbl4.text(); }},
        {"sensitivity", &A::rztrSensi, [](const A& e) { return e.lbl5.text(); }},
        {"standard_range", &A::rztrPPM,
         [](const A& e) {
             return "PPM Range: " +
                    std::string(servoprog::rangeText(servoprog::standardMode(e.rztrPPM.position())));
         }},
        {"narrow_band", &A::ckNB, [](const A& e) { return e.ckNB.caption(); }, "ssr=true"},
        {"ssr", &A::ckSSR, [](const A& e) { return e.ckSSR.caption(); }, "narrow_band=true"},
        {"soft_start", &A::ckSoftStart, [](const A& e) { return e.ckSoftStart.caption(); }},
        {"inversion", &A::ckInv, [](const A& e) { return e.ckInv.caption(); }},
        {"lost_signal", &A::cbbLostPPM,
         [](const A& e) {
             const int index = e.cbbLostPPM.itemIndex();
             return e.lbl7.text() + ": " + (index < 0 ? std::string() : e.cbbLostPPM.items()[index]);
         }},
        {"overload", &A::ckOLpro, [](const A& e) { return e.ckOLpro.caption(); }},
        {"l1_time", &A::edtL1Time, [](const A& e) { return e.lbl8.text() + e.edtL1Time.displayText(); }, "overload=false"},
        {"l1_power", &A::edtL1PWM, [](const A& e) { return e.lbl8.text() + e.edtL1PWM.displayText(); }, "overload=false"},
        {"l2_time", &A::edtL2Time, [](const A& e) { return e.lbl9.text() + e.edtL2Time.displayText(); }, "overload=false"},
        {"l2_power", &A::edtL2PWM, [](const A& e) { return e.lbl9.text() + e.edtL2PWM.displayText(); }, "overload=false"},
        {"l3_time", &A::edtL3Time, [](const A& e) { return e.lbl10.text() + e.edtL3Time.displayText(); }, "overload=false"},
        {"l3_power", &A::edtL3PWM, [](const A& e) { return e.lbl10.text() + e.edtL3PWM.displayText(); }, "overload=false"},
    };
    return settings;
}

const std::vector<Setting<B>>& familyB() {
    static const std::vector<Setting<B>> settings = {
        {"inversion", &B::ck1, [](const B& e) { return e.ck1.caption(); }},
        {"pwm", &B::rztr3, [](const B& e) { return e.lbl13.text(); }},
        {"proptl", &B::rztr2, [](const B& e) { return e.lbl12.text(); }},
    };
    return settings;
}

// Shortest text that reads back as the same double.
std::string shortest(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

template <class Editor>
std::string valueText(const Editor& editor, const Setting<Editor>& setting) {
    return std::visit(
        [&](auto member) -> std::string {
            const auto& control = editor.*member;
            using Control = std::decay_t<decltype(control)>;
            if constexpr (std::is_same_v<Control, TrackBar>) return std::to_string(control.position());
            if constexpr (std::is_same_v<Control, CheckBox>) return control.checked() ? "true" : "false";
            if constexpr (std::is_same_v<Control, ComboBox>) return std::to_string(control.itemIndex());
            if constexpr (std::is_same_v<Control, SpinEdit>) return shortest(control.value());
        },
        setting.control);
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
        setting.control);
}

template <class Editor>
void printTable(std::ostream& out, const Editor& editor, const std::vector<Setting<Editor>>& settings) {
    std::size_t nameWidth = 0, valueWidth = 0;
    for (const auto& setting : settings) {
        nameWidth = std::max(nameWidth, setting.name.size());
        valueWidth = std::max(valueWidth, valueText(editor, setting).size());
    }
    for (const auto& setting : settings) {
        out << std::left << std::setw(static_cast<int>(nameWidth + 2)) << setting.name
            << std::setw(static_cast<int>(valueWidth + 2)) << valueText(editor, setting) << setting.text(editor);
        if (!enabled(editor, setting)) out << " (disabled)";
        out << '\n';
    }
}

template <class Editor>
void printJson(std::ostream& out, const Editor& editor, const std::vector<Setting<Editor>>& settings) {
    out << '{';
    const char* separator = "";
    for (const auto& setting : settings) {
        out << separator << '"' << setting.name << "\":" << valueText(editor, setting);
        separator = ",";
    }
    out << "}\n";
}

template <class Editor>
std::string namesOf(const std::vector<Setting<Editor>>& settings) {
    std::string names;
    for (const auto& setting : settings) names += (names.empty() ? "" : ", ") + std::string(setting.name);
    return names;
}

[[noreturn]] void usage(const std::string& message) { throw CommandFailure(kExitUsage, message); }

template <class Number>
bool parseWhole(std::string_view text, Number& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

template <class Editor>
void applyOne(Editor& editor, const Setting<Editor>& setting, std::string_view value) {
    const std::string name(setting.name);
    const std::string quoted = ", not '" + std::string(value) + "'";
    const std::string disabled = name + " cannot be changed while " + std::string(setting.disabledWhile);
    std::visit(
        [&](auto member) {
            auto& control = editor.*member;
            using Control = std::decay_t<decltype(control)>;
            if constexpr (std::is_same_v<Control, TrackBar>) {
                int position = 0;
                if (!parseWhole(value, position) || position < control.min() || position > control.max())
                    usage(name + " must be a whole number from " + std::to_string(control.min()) + " to " +
                          std::to_string(control.max()) + quoted);
                control.setPosition(position);
            } else if constexpr (std::is_same_v<Control, CheckBox>) {
                if (value != "true" && value != "false") usage(name + " must be true or false" + quoted);
                const bool checked = value == "true";
                if (!control.enabled() && checked != control.checked()) usage(disabled);
                control.setChecked(checked);
            } else if constexpr (std::is_same_v<Control, ComboBox>) {
                int index = 0;
                const int count = static_cast<int>(control.items().size());
                if (!parseWhole(value, index) || index < 0 || index >= count) {
                    std::string allowed;
                    for (int i = 0; i < count; ++i)
                        allowed += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + std::to_string(i) + " (" +
                                   control.items()[i] + ")";
                    usage(name + " must be " + allowed + quoted);
                }
                control.setItemIndex(index);
            } else {
                double number = 0;
                if (!parseWhole(value, number) || !std::isfinite(number) || !control.inUserRange(number))
                    usage(name + " must be a number from " + shortest(control.min()) + " to " +
                          shortest(control.max()) + quoted);
                if (!control.enabled() && number != control.value()) usage(disabled);
                control.setValue(number);
            }
        },
        setting.control);
}

template <class Editor>
void apply(Editor& editor, const std::vector<Setting<Editor>>& settings, const std::vector<std::string>& given) {
    for (const std::string& text : given) {
        const auto equals = text.find('=');
        if (equals == std::string::npos)
            usage("'" + text + "' is not a setting; write NAME=VALUE with NAME one of: " + namesOf(settings));
        const std::string_view name = std::string_view(text).substr(0, equals);
        const Setting<Editor>* found = nullptr;
        for (const auto& setting : settings)
            if (setting.name == name) found = &setting;
        if (found == nullptr)
            usage("unknown setting '" + std::string(name) + "'; the settings are: " + namesOf(settings));
        applyOne(editor, *found, std::string_view(text).substr(equals + 1));
    }
}

}  // namespace

void printEditor(std::ostream& out, const FamilyAEditor& editor) { printTable(out, editor, familyA()); }
void printEditor(std::ostream& out, const FamilyBEditor& editor) { printTable(out, editor, familyB()); }
void printEditorJson(std::ostream& out, const FamilyAEditor& editor) { printJson(out, editor, familyA()); }
void printEditorJson(std::ostream& out, const FamilyBEditor& editor) { printJson(out, editor, familyB()); }

void applySettings(FamilyAEditor& editor, const std::vector<std::string>& settings) {
    apply(editor, familyA(), settings);
}
void applySettings(FamilyBEditor& editor, const std::vector<std::string>& settings) {
    apply(editor, familyB(), settings);
}

std::string familyASettingNames() { return namesOf(familyA()); }
std::string familyBSettingNames() { return namesOf(familyB()); }

}  // namespace servoctl
