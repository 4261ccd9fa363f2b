// The programmer's shared state and its commands: adapter arrival and unplug,
// the presence poll tick, Read, Write, Open and Save. Its owner (the window,
// servoctl) routes the controller's arrival and unplug events to
// adapterArrived and adapterUnplugged, calls the commands, decides from their
// outcomes and shows what the Programmer tells it through the ports, the
// ProgrammerView and the observable labels and editors.
//
// Ownership: the Programmer owns LinkState, the shared ParameterImage, the
// transport (with the shared command and reply buffers), both editors and the
// servo information labels. It borrows the controller, the view, the log,
// the poll timer and the clock, which must outlive it. Everything runs on one
// thread. Only the Programmer changes LinkState; callers see it read-only.
#pragma once

#include "device/clock.h"
#include "device/hid_controller.h"
#include "link_state.h"
#include "outcomes.h"
#include "ports.h"
#include "programmer_view.h"
#include "transport.h"
#include "update_link.h"

#include "params/codec.h"
#include "params/controls.h"
#include "params/family_a_editor.h"
#include "params/family_b_editor.h"
#include "params/parameter_image.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace servoprog {

// Servo information: the family-A group, then the family-B group.
struct ServoLabels {
    Label cxlblServoName{"Servo Name:"};
    Label cxlblManuf{"Manufacture:"};
    Label cxlblFirm{"Firmware:"};
    Label cxlbl5{"Servo Name:"};
    Label cxlbl6{"Manufacture:"};
    Label cxlbl7{"Firmware:"};
};

class Programmer {
public:
    Programmer(HidController& controller, ProgrammerView& view, MessageLog& log, PollTimer& timer, Clock& clock);
    ~Programmer();
    Programmer(const Programmer&) = delete;
    Programmer& operator=(const Programmer&) = delete;

    // Adapter link: a device arrived or went away; only the adapter's IDs
    // and the claimed adapter count.
    void adapterArrived(const std::shared_ptr<HidDevice>& device);
    void adapterUnplugged(const std::shared_ptr<HidDevice>& device);
    void AdapterConnected();
    void AdapterRemoved();
    void ShowConnection(bool connected);
    // Releases the claimed adapter, as closing the window does.
    void release();

    // One poll tick.
    PollOutcome pollTick();

    // Commands. Open and Save throw FileError (files/svo_file.h) for a file
    // that cannot be opened, read or created; image, editor and family are
    // then as they were (Save: the merge may have happened if only the final
    // write failed).
    ReadResult read();
    WriteOutcome write();
    // Write with `image` in place of the editor's values merged into the
    // servo's: the same guard, read-back, BeforeWrite hook and log line, and
    // exactly these 95 bytes sent. The shared image then holds them and, once
    // written, the editor shows them.
    WriteOutcome writeImage(const ParameterImage& image);
    // The 95 bytes the servo holds, read without a log line; none when the
    // read fails.
    std::optional<ParameterImage> readImage();

    // Called by Write with the image its read-back found on the servo, before
    // the editor is merged into it and before anything is sent. It keeps
    // that image (a backup) so a Write can be undone; an exception it throws
    // leaves write() with nothing written, the shared image as it was and no
    // log line, so the caller reports why. The wire traffic stays as without
    // it. `servo`: the family, the firmware the last identification found,
    // and for family A the name read back.
    using BeforeWrite = std::function<void(const ParameterImage& current, const ServoInfo& servo)>;
    void setBeforeWrite(BeforeWrite hook) { beforeWrite_ = std::move(hook); }
    FileOutcome open();
    FileOutcome save();

    // A servo whose firmware was replaced is a new servo to the poll: the
    // presence flags and PollBusy are cleared and the family is none.
    void firmwareReplaced();
    UpdateLink updateLink();

    const LinkState& state() const { return state_; }
    const ParameterImage& sharedImage() const { return image_; }
    const ServoLabels& labels() const { return labels_; }
    // The editors hold what the user edits between a show and a store; the
    // window binds them to its widgets, servoctl applies settings to them.
    FamilyAEditor& editorA() { return editorA_; }
    FamilyBEditor& editorB() { return editorB_; }
    const FamilyAEditor& editorA() const { return editorA_; }
    const FamilyBEditor& editorB() const { return editorB_; }

private:
    PollOutcome poll();
    ReadResult readServo();
    WriteOutcome writeServo(const ParameterImage* exact);
    void showNameAndDate(const ParameterImage& image);
    // Logs how to install the udev rule when the claimed adapter's node may
    // not be opened, once per claimed adapter.
    void reportMissingPermission();

    HidController& controller_;
    ProgrammerView& view_;
    MessageLog& log_;
    PollTimer& timer_;
    Clock& clock_;
    LinkState state_;
    Transport transport_{state_, clock_};
    ParameterImage image_;
    FamilyAEditor editorA_;
    FamilyBEditor editorB_;
    ServoLabels labels_;
    bool permissionReported_ = false;
    BeforeWrite beforeWrite_;
    std::string firmware_;  // the last identification's, for BeforeWrite
};

// A Programmer's BeforeWrite hook for as long as this lives. The hook mostly
// refers to its caller's locals (the backup kept), so it goes with them,
// however the Write ended: by a return, a refused backup or another error.
class BeforeWriteScope {
public:
    BeforeWriteScope(Programmer& programmer, Programmer::BeforeWrite hook) : programmer_(programmer) {
        programmer_.setBeforeWrite(std::move(hook));
    }
    ~BeforeWriteScope() { programmer_.setBeforeWrite(nullptr); }
    BeforeWriteScope(const BeforeWriteScope&) = delete;
    BeforeWriteScope& operator=(const BeforeWriteScope&) = delete;

private:
    Programmer& programmer_;
};

// Routes a controller's arrival and unplug events to a Programmer for as long
// as it lives; an owner that has no handlers of its own between the two
// (servoctl, the tests) holds one. Both must outlive it.
class AdapterEvents {
public:
    AdapterEvents(HidController& controller, Programmer& programmer);
    ~AdapterEvents();
    AdapterEvents(const AdapterEvents&) = delete;
    AdapterEvents& operator=(const AdapterEvents&) = delete;

private:
    HidController& controller_;
};

}  // namespace servoprog
