#include "settings_access.h"

#include "params/setting_registry.h"
#include "params/setting_rules.h"
#include "params/setting_table.h"

#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

namespace servoprog {
namespace {

// Runs `use` on the editor control behind a registry entry: the editors'
// table names the same settings.
template <class ProgrammerRef, class Use>
void withControl(ProgrammerRef& programmer, const Setting& entry, Use use) {
    const auto visit = [&](auto& editor, const auto& table) {
        for (const auto& old : table)
            if (old.name == entry.name) return std::visit([&](auto member) { use(editor.*member); }, old.control);
        throw std::logic_error("no editor control for " + std::string(entry.name));
    };
    if (entry.page == SettingPage::FamilyA)
        visit(programmer.editorA(), familyASettings());
    else
        visit(programmer.editorB(), familyBSettings());
}

double valueOf(const Programmer& programmer, const Setting& entry) {
    double value = 0;
    withControl(programmer, entry, [&](const auto& control) {
        using Control = std::decay_t<decltype(control)>;
        if constexpr (std::is_same_v<Control, TrackBar>) value = control.position();
        if constexpr (std::is_same_v<Control, CheckBox>) value = control.checked();
        if constexpr (std::is_same_v<Control, ComboBox>) value = control.itemIndex();
        if constexpr (std::is_same_v<Control, SpinEdit>) value = control.value();
    });
    return value;
}

SpinEdit& spinEdit(Programmer& programmer, SettingId id) {
    SpinEdit* edit = nullptr;
    withControl(programmer, setting(id), [&](auto& control) {
        if constexpr (std::is_same_v<std::decay_t<decltype(control)>, SpinEdit>) edit = &control;
    });
    if (!edit) throw std::invalid_argument(std::string(setting(id).name) + " is no number to type");
    return *edit;
}

}  // namespace

ServoInfoText servoInfoText(const Programmer& programmer) {
    const ServoLabels& labels = programmer.labels();
    return {labels.cxlblServoName.text(), labels.cxlblManuf.text(), labels.cxlblFirm.text(),
            labels.cxlbl5.text(),         labels.cxlbl6.text(),     labels.cxlbl7.text()};
}

Settings currentSettings(const Programmer& programmer) {
    Settings settings;
    for (const Setting& entry : settingRegistry()) settings.values[indexOf(entry.id)] = valueOf(programmer, entry);
    // Family B's labels keep their captions until their bar first changes.
    const FamilyBEditor& b = programmer.editorB();
    settings.labelWritten[indexOf(SettingId::ProPtl)] = b.lbl12.text() != setting(SettingId::ProPtl).label.caption;
    settings.labelWritten[indexOf(SettingId::FamilyBPwm)] = b.lbl13.text() != setting(SettingId::FamilyBPwm).label.caption;
    // The hidden range label: the mode checked, else the standard position.
    settings.rangeLabelMode = settings.checked(SettingId::NarrowBand) ? PulseRangeMode::NarrowBand
                              : settings.checked(SettingId::Ssr)      ? PulseRangeMode::Ssr
                                                                      : standardMode(settings.position(SettingId::StandardRange));
    return settings;
}

void changeSetting(Programmer& programmer, SettingId id, double value) {
    // The rules say whether the value is one the control takes at all.
    const Settings after = withChange(currentSettings(programmer), id, value);
    const double accepted = after[id];
    withControl(programmer, setting(id), [&](auto& control) {
        using Control = std::decay_t<decltype(control)>;
        if constexpr (std::is_same_v<Control, TrackBar>) control.setPosition(static_cast<int>(accepted));
        if constexpr (std::is_same_v<Control, CheckBox>) control.setChecked(value != 0);
        if constexpr (std::is_same_v<Control, ComboBox>) control.setItemIndex(static_cast<int>(accepted));
        if constexpr (std::is_same_v<Control, SpinEdit>) control.setValue(accepted);
    });
}

void enterSetting(Programmer& programmer, SettingId id, double typed) { spinEdit(programmer, id).enter(typed); }

void stepSetting(Programmer& programmer, SettingId id, int steps) { spinEdit(programmer, id).step(steps); }

}  // namespace servoprog
