// Whether the family-A settings hold values that are kept nowhere: changed by
// the user since they were last filled from the servo or a file, or saved.
//
// The settings change by the user's edits, which the window runs through
// whileEditing(), and by shows, the codec filling them from a servo's or a
// file's bytes, which run only inside the poll tick, Read and Open, run
// through whileShowing(). A show that leaves every value as it was goes
// unseen, and a Write cannot yet tell the window whether it reached the
// servo: both leave the mark set, on the side of asking once too often
// rather than losing edits.
#pragma once

#include "params/settings.h"

#include <functional>

class UnsavedEdits {
public:
    // Reads `settings` (the Programmer's), which must outlive it. `changed`
    // hears every change of pending().
    UnsavedEdits(const servoprog::Settings& settings, std::function<void(bool pending)> changed);

    bool pending() const { return pending_; }
    // Runs a command that may fill the settings from a servo or a file; if
    // it changes a family-A value, nothing is pending afterwards.
    void whileShowing(const std::function<void()>& command);
    // Runs a user's edit; if it changes a family-A value, that is pending.
    void whileEditing(const std::function<void()>& edit);
    // The settings' values are now in a file or on the servo.
    void kept() { set(false); }

private:
    void run(const std::function<void()>& command, bool pendingIfChanged);
    void set(bool pending);

    const servoprog::Settings& settings_;
    std::function<void(bool)> changed_;
    bool pending_ = false;
};
