/*
 * Each entry point checks that the setting is an overload level and then computes the new value
 * from the typed number or the step count. It does this against the value currently held by the
 * programmer, and then hands the result to changeSetting. Any other kind of setting throws
 * invalid_argument before anything changes.
 */
#include "settings_access.h"

#include "params/setting_entry.h"
#include "params/setting_registry.h"

#include <stdexcept>
#include <string>

namespace servoprog {
namespace {

// Only an overload level is a number the user types or spins.
const Setting& level(SettingId id) {
    const Setting& entry = setting(id);
    if (entry.kind != SettingKind::LevelTime && entry.kind != SettingKind::LevelPower)
        throw std::invalid_argument(std::string(entry.name) + " is no number to type");
    return entry;
}

}  // namespace

void enterSetting(Programmer& programmer, SettingId id, double typed) {
    // The current value is read before changeSetting runs.
    programmer.changeSetting(id, enteredValue(level(id), programmer.settings()[id], typed));
}

void stepSetting(Programmer& programmer, SettingId id, int steps) {
    programmer.changeSetting(id, steppedValue(level(id), programmer.settings()[id], steps));
}

}  // namespace servoprog
