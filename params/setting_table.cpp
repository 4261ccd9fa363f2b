/*
 * Lists each editor's settings for servoctl, pairing a name with a pointer to the editor's
 * control, a unit and the bits the registry says a store writes. Both lists are built once, on
 * first call, by looking each name up in the registry. The text functions turn a control's state
 * into servoctl's text, taking a spin edit's digits from the registry through its unit.
 */
#include "setting_table.h"

#include "setting_registry.h"

#include <type_traits>

namespace servoprog {
namespace {

using A = FamilyAEditor;
using B = FamilyBEditor;

// The bits a store writes from a setting, as the registry gives them.
std::vector<ImageBits> bitsOf(SettingPage page, std::string_view name) { return findSetting(page, name)->bits; }

template <class Editor>
std::string valueText(const Editor& editor, const EditorSetting<Editor>& setting) {
    // std::visit runs the branch matching the control member's type; each of the four types has a
    // returning branch.
    return std::visit(
        [&](auto member) -> std::string {
            const auto& control = editor.*member;
            using Control = std::decay_t<decltype(control)>;
            if constexpr (std::is_same_v<Control, TrackBar>) return std::to_string(control.position());
            if constexpr (std::is_same_v<Control, CheckBox>) return control.checked() ? "true" : "false";
            if constexpr (std::is_same_v<Control, ComboBox>) return std::to_string(control.itemIndex());
            // l1_time's unit "s" gives three decimals, so 1.5 prints with three.
            if constexpr (std::is_same_v<Control, SpinEdit>) return unitText(control.value(), setting.unit);
        },
        setting.control);
}

}  // namespace

const std::vector<EditorSetting<A>>& familyASettings() {
    // bitsOf dereferences findSetting's result, so every name below must exist on the page.
    const auto a = [](std::string_view name) { return bitsOf(SettingPage::FamilyA, name); };
    static const std::vector<EditorSetting<A>> settings = {
        {"angle", &A::rztrAngle, "", a("angle")},
        {"neutral", &A::rztrNeutral, "", a("neutral")},
        {"pwm", &A::rztrPWM, "1/255", a("pwm")},
        {"damping", &A::rztrDamping, "", a("damping")},
        {"sensitivity", &A::rztrSensi, "", a("sensitivity")},
        {"standard_range", &A::rztrPPM, "", a("standard_range")},
        {"narrow_band", &A::ckNB, "", a("narrow_band")},
        {"ssr", &A::ckSSR, "", a("ssr")},
        {"soft_start", &A::ckSoftStart, "", a("soft_start")},
        {"inversion", &A::ckInv, "", a("inversion")},
        {"lost_signal", &A::cbbLostPPM, "", a("lost_signal")},
        {"overload", &A::ckOLpro, "", a("overload")},
        {"l1_time", &A::edtL1Time, "s", a("l1_time")},
        {"l1_power", &A::edtL1PWM, "%", a("l1_power")},
        {"l2_time", &A::edtL2Time, "s", a("l2_time")},
        {"l2_power", &A::edtL2PWM, "%", a("l2_power")},
        {"l3_time", &A::edtL3Time, "s", a("l3_time")},
        {"l3_power", &A::edtL3PWM, "%", a("l3_power")},
    };
    return settings;
}

const std::vector<EditorSetting<B>>& familyBSettings() {
    const auto b = [](std::string_view name) { return bitsOf(SettingPage::FamilyB, name); };
    static const std::vector<EditorSetting<B>> settings = {
        {"inversion", &B::ck1, "", b("inversion")},
        {"pwm", &B::rztr3, "1/255", b("pwm")},
        {"proptl", &B::rztr2, "0.1 s", b("proptl")},
    };
    return settings;
}

int unitDecimals(std::string_view unit) {
    if (unit.empty()) return 0;
    // The first entry with that unit decides: "s" and "%" give the levels' three decimals, while
    // "1/255" (PWM) and "0.1 s" (ProPTL) give the default 0.
    for (const Setting& entry : settingRegistry())
        if (entry.unit == unit) return entry.decimals;
    return 0;
}

std::string unitText(double value, std::string_view unit) { return formatFixed(value, unitDecimals(unit)); }

std::string settingValueText(const A& editor, const EditorSetting<A>& setting) { return valueText(editor, setting); }
std::string settingValueText(const B& editor, const EditorSetting<B>& setting) { return valueText(editor, setting); }

}  // namespace servoprog
