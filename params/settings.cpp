/*
 * Builds the settings the form starts with: each registry entry's initial value, with only
 * family-A value labels marked written.
 */
#include "settings.h"

#include "setting_registry.h"

namespace servoprog {

Settings::Settings() {
    for (const Setting& entry : settingRegistry()) {
        values[indexOf(entry.id)] = entry.initial;
        labelWritten[indexOf(entry.id)] = entry.page == SettingPage::FamilyA;
    }
}

}  // namespace servoprog
