// Whether the family-A editor holds values that are kept nowhere: changed by
// the user since it was last filled from the servo or a file, or saved.
//
// The editor changes by the user's edits and by shows, the codec filling it
// from a servo's or a file's bytes. Shows run only inside the poll tick, Read
// and Open, which the window runs through whileShowing(); any other change is
// the user's. A show that leaves every value as it was goes unseen, and a
// Write cannot yet tell the window whether it reached the servo: both leave
// the mark set, on the side of asking once too often rather than losing edits.
#pragma once

#include <functional>

class Bindings;

namespace servoprog {
class FamilyAEditor;
}

class UnsavedEdits {
public:
    // Watches the editor's value controls through `bindings`, whose
    // observers call this object: the bindings must go first. `changed`
    // hears every change of pending().
    UnsavedEdits(servoprog::FamilyAEditor& editor, Bindings& bindings, std::function<void(bool pending)> changed);

    bool pending() const { return pending_; }
    // Runs a command that may fill the editor from a servo or a file; if it
    // does, nothing is pending afterwards.
    void whileShowing(const std::function<void()>& command);
    // The editor's values are now in a file.
    void kept() { set(false); }

private:
    void editorChanged();
    void set(bool pending);

    std::function<void(bool)> changed_;
    int showing_ = 0;
    bool shown_ = false;
    bool pending_ = false;
};
