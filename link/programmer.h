// The programmer's shared state and its commands: adapter arrival and unplug,
// the presence poll tick, Read, Write, Open and Save. Its owner (the window,
// servoctl) routes the controller's arrival and unplug events to
// adapterArrived and adapterUnplugged, calls the commands, decides from their
// outcomes and shows what the Programmer tells it through the ports and the
// ProgrammerView, and the settings and the servo information it holds.
//
// Ownership: the Programmer owns LinkState, the shared ParameterImage, the
// transport (with the shared command and reply buffers), the Settings of both
// editor pages and the servo information they show. It borrows the controller, the view, the log,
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

#include "params/parameter_image.h"
#include "params/settings.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace servoprog {

// The servo as each editor page's information group shows it (its lines:
// infoLines); none while the group shows its captions. Every identification
// writes the family-A group's family and firmware, so it is there whenever
// LinkState::Family names a family; a family-A image shown writes its name
// and date. An identification that finds no known family blanks both groups
// (empty values); nothing else writes the family-B group.
struct ShownServo {
    std::optional<ServoInfo> familyA, familyB;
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
    // that cannot be opened, read or created; image, settings and family are
    // then as they were (Save: the merge may have happened if only the final
    // write failed). A command that shows an image or the servo information
    // (identify, Read, the poll's arrival, Open, writeImage) tells the view
    // through showSettings().
    //
    // Identify: Read's guard and identity transfer, and its line for a
    // failure; outcome Identified with the family and firmware, NotConnected
    // or NotIdentified. Read identifies, then reads and shows the image.
    ReadResult identify();
    ReadResult read();

    // Called by Write with the image its read-back found on the servo, before
    // the settings are merged into it and before anything is sent. It keeps
    // that image (a backup) so a Write can be undone; an exception it throws
    // leaves write() with nothing written, the shared image as it was and no
    // log line, so the caller reports why. The wire traffic stays as without
    // it. `servo`: the family, the firmware the last identification found,
    // and for family A the name read back.
    using BeforeWrite = std::function<void(const ParameterImage& current, const ServoInfo& servo)>;
    WriteOutcome write(const BeforeWrite& beforeWrite = nullptr);
    // Write with `image` in place of the settings merged into the servo's:
    // the same guard, read-back, BeforeWrite hook and log line, and exactly
    // these 95 bytes sent. The shared image then holds them and, once
    // written, the settings show them.
    WriteOutcome writeImage(const ParameterImage& image, const BeforeWrite& beforeWrite = nullptr);
    // The 95 bytes the servo holds, read without a log line; none when the
    // read fails.
    std::optional<ParameterImage> readImage();

    // Loads the .svo file at `path` into the shared image and shows it.
    void open(const std::string& path);
    // Open of a file's image read already (svoImage).
    void open(const ParameterImage& image);
    // Merges the settings into the shared image and saves it to `path`.
    void save(const std::string& path);
    // Save's merge: the settings into the shared image, which it returns.
    const ParameterImage& mergedImage();

    // A servo whose firmware was replaced is a new servo to the poll: the
    // presence flags and PollBusy are cleared and the family is none.
    void firmwareReplaced();
    UpdateLink updateLink();

    const LinkState& state() const { return state_; }
    const ParameterImage& sharedImage() const { return image_; }
    const ShownServo& shownServo() const { return shown_; }
    // What the user edits between a show and a store: the window's widgets
    // and servoctl's NAME=VALUE settings change it.
    const Settings& settings() const { return settings_; }
    // A change through the rules (withChange); throws as withChange does, nothing changed then.
    void changeSetting(SettingId id, double value);

private:
    PollOutcome poll();
    // The view shown anew and the outcome's log line.
    ReadResult reported(const ReadResult& result);
    ReadResult identifyServo();
    ReadResult readServo();
    WriteOutcome writeServo(const ParameterImage* exact, const BeforeWrite& beforeWrite);
    // An identification found `family`: the family-A group shows it and its
    // firmware, and BeforeWrite will give that firmware.
    void identified(ServoFamily family, const IdentityReply& identity);
    // The settings from the image, or into it, as the family's page has them.
    void showImage(ServoFamily family, const ParameterImage& image);
    void storeSettings();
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
    Settings settings_;
    ShownServo shown_;
    bool permissionReported_ = false;
    std::string firmware_;  // the last identification's, for BeforeWrite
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
