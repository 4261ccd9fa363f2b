/*
 * Tracks the pending mark by snapshotting the family-A values around each command and comparing
 * them afterwards.
 */
#include "unsaved_edits.h"

#include "params/setting_registry.h"

#include <vector>

using namespace servoprog;

namespace {

// Values in settingsOf order, so two snapshots compare element by element.
std::vector<double> familyAValues(const Settings& settings) {
    std::vector<double> values;
    for (const Setting* entry : settingsOf(SettingPage::FamilyA)) values.push_back(settings[entry->id]);
    return values;
}

}  // namespace

UnsavedEdits::UnsavedEdits(const Settings& settings, std::function<void(bool)> changed)
    : settings_(settings), changed_(std::move(changed)) {}

void UnsavedEdits::whileShowing(const std::function<void()>& command) { run(command, false); }

void UnsavedEdits::whileEditing(const std::function<void()>& edit) { run(edit, true); }

void UnsavedEdits::run(const std::function<void()>& command, bool pendingIfChanged) {
    // A poll tick can run inside Open, while its file dialog is open: each
    // compares what it found with what it leaves.
    const std::vector<double> before = familyAValues(settings_);
    try {
        command();
    } catch (...) {
        // A command that throws may already have changed values, so the mark is updated before
        // rethrowing.
        if (familyAValues(settings_) != before) set(pendingIfChanged);
        throw;
    }
    if (familyAValues(settings_) != before) set(pendingIfChanged);
}

void UnsavedEdits::set(bool pending) {
    // Calls changed_ only when the state flips, so repeated edits notify once.
    if (pending == pending_) return;
    pending_ = pending;
    changed_(pending_);
}
