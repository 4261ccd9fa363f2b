#include "unsaved_edits.h"

#include "bindings.h"

#include "params/family_a_editor.h"

using namespace servoprog;

UnsavedEdits::UnsavedEdits(FamilyAEditor& e, Bindings& bindings, std::function<void(bool)> changed)
    : changed_(std::move(changed)) {
    for (Observable* control : std::initializer_list<Observable*>{
             &e.rztrAngle, &e.rztrNeutral, &e.rztrPWM, &e.rztrDamping, &e.rztrSensi, &e.rztrPPM, &e.ckSoftStart,
             &e.ckInv, &e.ckNB, &e.ckSSR, &e.ckOLpro, &e.cbbLostPPM, &e.edtL1Time, &e.edtL2Time, &e.edtL3Time,
             &e.edtL1PWM, &e.edtL2PWM, &e.edtL3PWM})
        bindings.watch(*control, [this] { editorChanged(); });
}

void UnsavedEdits::whileShowing(const std::function<void()>& command) {
    // A poll tick can run inside Open, while its file dialog is open.
    struct Scope {
        UnsavedEdits& edits;
        bool outer;
        explicit Scope(UnsavedEdits& e) : edits(e), outer(e.shown_) {
            ++edits.showing_;
            edits.shown_ = false;
        }
        ~Scope() {
            --edits.showing_;
            if (edits.shown_) edits.set(false);
            edits.shown_ = edits.shown_ || outer;
        }
    } scope(*this);
    command();
}

void UnsavedEdits::editorChanged() {
    if (showing_ > 0) {
        shown_ = true;
    } else {
        set(true);
    }
}

void UnsavedEdits::set(bool pending) {
    if (pending == pending_) return;
    pending_ = pending;
    changed_(pending_);
}
