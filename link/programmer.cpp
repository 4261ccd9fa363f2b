/*
 * Runs the adapter link, the presence poll and the Read, Write, Open and Save commands against one
 * shared ParameterImage and the editor Settings. The poll and the commands exchange through
 * transport_, which shares LinkState; identify, Read and Write refuse while LinkUp is false or
 * PollBusy is set, and Write also while no family is known. Public commands wrap private workers
 * and add the view refresh and the outcome's log line, so readServo can chain identifyServo
 * without logging twice. Settings go into the image only through storeSettings and out through
 * showImage, each chosen by family.
 */
#include "programmer.h"

#include "device/timeouts.h"

#include "base/printable.h"
#include "base/utf8.h"
#include "files/svo_file.h"
#include "params/setting_rules.h"
#include "params/settings_codec.h"

#include <array>

namespace servoprog {
namespace {

// The log's view of each outcome; null where the log shows nothing.
const char* logLine(ReadOutcome outcome, ServoFamily family) {
    switch (outcome) {
    // A family-C Read ends Done with no success line.
    case ReadOutcome::Done: return family == ServoFamily::FamilyC ? nullptr : "Success read parameter!";
    case ReadOutcome::Identified: return nullptr;
    case ReadOutcome::NotConnected: return "Error 01:Please check connect of module!";
    case ReadOutcome::NotIdentified: return "Error 02:Please check connect of module!";
    case ReadOutcome::ImageFailed: return "Error 03:Can't read parameter!";
    }
    return nullptr;
}

const char* logLine(WriteOutcome outcome) {
    switch (outcome) {
    case WriteOutcome::Done: return "Success write parameter!";
    case WriteOutcome::NotConnected: return "Error 05:Please check connect or module";
    case WriteOutcome::ReadBackFailed: return "Error 04:Can't read parameter!";
    case WriteOutcome::WriteFailed: return "Error 06:Can't write parameter!";
    }
    return nullptr;
}

// Only changes of presence are logged, so ticks that find the same state stay quiet.
const char* logLine(PollOutcome outcome) {
    switch (outcome) {
    case PollOutcome::Arrived:
    case PollOutcome::ArrivedUnread: return "Servo plug-in!";
    case PollOutcome::Removed: return "Servo remove!";
    case PollOutcome::NoLink:
    case PollOutcome::ExchangeFailed:
    case PollOutcome::Absent:
    case PollOutcome::Present: return nullptr;
    }
    return nullptr;
}

}  // namespace

// Stops at the first zero byte; each byte is its own code point, so 0xE9 becomes two UTF-8 bytes.
std::string servoNameCharacters(const ParameterImage& image) {
    std::string name = "QEN ";
    for (std::size_t i = 0; i < offset::kServoNameLength; ++i) {
        const std::uint8_t c = image.byte(offset::kServoName + i);
        if (c == 0) break;
        appendUtf8(name, c);
    }
    return name;
}

std::string servoName(const ParameterImage& image) {
    // The name is the servo's to choose: a newline or escape byte in it must
    // not forge a log line or drive the terminal that shows it.
    return escapeUnprintable(servoNameCharacters(image));
}

// The year byte counts from 2000 and to_string adds no leading zeros: year 20, month 3, day 15
// give 2020/3/15.
std::string manufactureDate(const ParameterImage& image) {
    return std::to_string(2000 + image.byte(offset::kManufactureYear)) + "/" +
           std::to_string(image.byte(offset::kManufactureMonth)) + "/" +
           std::to_string(image.byte(offset::kManufactureDay));
}

// Only family A gets a name and date; other families leave them out, so infoLines drops those
// lines.
ServoInfo servoInfo(ServoFamily family, const std::string& firmware, const ParameterImage& image) {
    ServoInfo servo{family, firmware, std::nullopt, std::nullopt};
    if (family == ServoFamily::FamilyA) {
        servo.name = servoName(image);
        servo.date = manufactureDate(image);
    }
    return servo;
}

// Only an absent value drops a line: the empty strings an unidentified servo leaves still give
// "Firmware: " with nothing after the blank.
InfoLines infoLines(const std::optional<ServoInfo>& servo) {
    if (!servo) return {};
    const auto line = [](const char* caption, const std::optional<std::string>& value) {
        return value ? std::optional(caption + (" " + *value)) : std::nullopt;
    };
    return {line("Servo Name:", servo->name), line("Manufacture:", servo->date), line("Firmware:", servo->firmware)};
}

Programmer::Programmer(HidController& controller, ProgrammerView& view, MessageLog& log, PollTimer& timer,
                       Clock& clock)
    : controller_(controller), view_(view), log_(log), timer_(timer), clock_(clock) {}

Programmer::~Programmer() { release(); }

AdapterEvents::AdapterEvents(HidController& controller, Programmer& programmer) : controller_(controller) {
    controller.setOnArrival([&programmer](const std::shared_ptr<HidDevice>& d) { programmer.adapterArrived(d); });
    controller.setOnDeviceUnplug([&programmer](const std::shared_ptr<HidDevice>& d) { programmer.adapterUnplugged(d); });
}

AdapterEvents::~AdapterEvents() {
    controller_.setOnArrival(nullptr);
    controller_.setOnDeviceUnplug(nullptr);
}

// Nothing to do without a claimed adapter; LinkUp is cleared with the claim, so the poll and the
// commands see no link afterwards.
void Programmer::release() {
    if (!state_.ClaimedDevice) return;
    state_.LinkUp = false;
    controller_.release(state_.ClaimedDevice);
    state_.ClaimedDevice.reset();
}

void Programmer::ShowConnection(bool connected) { view_.showConnection(connected); }

// Clearing ServoPresentBefore makes the next tick that finds a family-A servo an arrival, so its
// firmware and image are read again.
void Programmer::firmwareReplaced() {
    state_.PollBusy = false;
    state_.ServoPresent = false;
    state_.ServoPresentBefore = false;
    state_.Family = ServoFamily::None;
}

// The callback lets the firmware update reset the poll state once it has replaced the firmware.
UpdateLink Programmer::updateLink() { return {transport_, state_, clock_, [this] { firmwareReplaced(); }}; }

void Programmer::adapterArrived(const std::shared_ptr<HidDevice>& device) {
    // Other devices are ignored, and an adapter already claimed is kept rather than claimed again
    // by ID.
    if (device->vendorId() != kAdapterVendorId || device->productId() != kAdapterProductId) return;
    if (!state_.ClaimedDevice) state_.ClaimedDevice = controller_.CheckOutByID(kAdapterVendorId, kAdapterProductId);
    if (state_.ClaimedDevice) {
        AdapterConnected();
        // Presence is reset so a servo already plugged in is announced as an arrival on the next
        // tick.
        state_.ServoPresentBefore = false;
        state_.ServoPresent = false;
    } else {
        // No adapter could be claimed: the link is shown down and the poll stopped.
        AdapterRemoved();
        timer_.stop();
    }
}

void Programmer::AdapterConnected() {
    state_.LinkUp = true;
    // A newly connected adapter may need the permission advice again.
    permissionReported_ = false;
    log_.clear();
    log_.append("Adapter plug-in!");
    // The product string is the adapter's to choose, as the servo's name is.
    log_.append("Info:" + escapeUnprintable(state_.ClaimedDevice->productName()));
    ShowConnection(true);
    timer_.start();
}

void Programmer::AdapterRemoved() {
    state_.LinkUp = false;
    ShowConnection(false);
    log_.append("Adapter remove!");
    state_.ServoPresentBefore = false;
    state_.ServoPresent = false;
}

void Programmer::adapterUnplugged(const std::shared_ptr<HidDevice>& device) {
    if (!device || device != state_.ClaimedDevice) return;
    state_.LinkUp = false;
    timer_.stop();
    controller_.release(state_.ClaimedDevice);
    AdapterRemoved();
    state_.ClaimedDevice.reset();
}

PollOutcome Programmer::pollTick() {
    const PollOutcome outcome = poll();
    // ArrivedUnread refreshes the view too, since identified() has already written the new
    // firmware into the family-A group.
    if (outcome == PollOutcome::Arrived || outcome == PollOutcome::ArrivedUnread) view_.showSettings();
    if (const char* line = logLine(outcome)) log_.append(line);
    return outcome;
}

PollOutcome Programmer::poll() {
    if (!state_.LinkUp) {
        state_.PollBusy = false;
        return PollOutcome::NoLink;
    }
    // Set for the exchange; an early ExchangeFailed return leaves it set, so identify, Read and
    // Write refuse until a later tick gets through.
    state_.PollBusy = true;

    // The identity exchange keeps off the shared buffers: a tick between two
    // commands must not change what the next one carries after its payload.
    if (!transport_.sendIdentityQuery()) {
        reportMissingPermission();
        return PollOutcome::ExchangeFailed;
    }
    Report reply{};
    if (!transport_.receiveReply(reply, kIdentityReplyTimeout)) return PollOutcome::ExchangeFailed;

    const auto identity = IdentityReply::fromBytes(reply.data() + ReplyReport::kData);
    // An unacknowledged or erroring reply counts as absent and leaves Family as it was.
    if (reply[ReplyReport::kAcknowledge] != 1 || reply[ReplyReport::kError] != 0) {
        state_.ServoPresent = false;
    } else {
        // The poll tracks family A only: any other acknowledged identity is absent with Family
        // none, so Write refuses until a later identification.
        const bool familyA = identity.code == kIdentityFamilyA && identity.versionMiddle == kVersionMiddleAC;
        state_.ServoPresent = familyA;
        state_.Family = familyA ? ServoFamily::FamilyA : ServoFamily::None;
        view_.showFamilyAPage();
    }

    PollOutcome outcome = state_.ServoPresent ? PollOutcome::Present : PollOutcome::Absent;
    // Rising edge: after kChunkPause the identity is recorded before the image read, so a failed
    // read still gives ArrivedUnread with the firmware shown.
    if (!state_.ServoPresentBefore && state_.ServoPresent) {
        clock_.sleep(kChunkPause);
        identified(ServoFamily::FamilyA, identity);
        std::array<std::uint8_t, kImageSize> buffer{};
        outcome = PollOutcome::ArrivedUnread;
        if (transport_.ReadServoMemory(CMD_READ_MEMORY, kImageAddress, buffer.data(), kImageSize)) {
            const ParameterImage image(buffer);
            shown_.familyA = servoInfo(ServoFamily::FamilyA, firmware_, image);
            ShowFamilyAParameters(settings_, image);
            outcome = PollOutcome::Arrived;
        }
    }
    // The falling edge overrides Present or Absent; the flag saved next is what the following tick
    // compares against.
    if (state_.ServoPresentBefore && !state_.ServoPresent) outcome = PollOutcome::Removed;
    state_.ServoPresentBefore = state_.ServoPresent;
    state_.PollBusy = false;
    return outcome;
}

// Only a PermissionDenied open failure on the claimed device triggers the hint; AdapterConnected
// resets permissionReported_.
void Programmer::reportMissingPermission() {
    // The poll repeats every tick; the user needs the advice once per adapter.
    if (permissionReported_ || !state_.ClaimedDevice ||
        state_.ClaimedDevice->lastError() != DeviceError::PermissionDenied)
        return;
    permissionReported_ = true;
    log_.append(permissionHint(state_.ClaimedDevice->path()));
}

void Programmer::identified(ServoFamily family, const IdentityReply& identity) {
    firmware_ = versionText(identity);
    // An existing group is updated in place, so the name and date of an earlier read stay next to
    // the new firmware.
    ServoInfo& shown = shown_.familyA ? *shown_.familyA : shown_.familyA.emplace();
    shown.family = family;
    shown.firmware = firmware_;
}

void Programmer::showImage(ServoFamily family, const ParameterImage& image) {
    if (family == ServoFamily::FamilyA) ShowFamilyAParameters(settings_, image);
    if (family == ServoFamily::FamilyB) ShowFamilyBParameters(settings_, image);
}

void Programmer::storeSettings() {
    if (state_.Family == ServoFamily::FamilyA) StoreFamilyAParameters(settings_, image_);
    if (state_.Family == ServoFamily::FamilyB) StoreFamilyBParameters(settings_, image_);
}

void Programmer::changeSetting(SettingId id, double value) { settings_ = withChange(settings_, id, value); }

ReadResult Programmer::identify() { return reported(identifyServo()); }

ReadResult Programmer::read() { return reported(readServo()); }

ReadResult Programmer::reported(const ReadResult& result) {
    // NotConnected returns before anything is exchanged, so the view is not refreshed for it.
    if (result.outcome != ReadOutcome::NotConnected) view_.showSettings();
    if (const char* line = logLine(result.outcome, result.servo.family)) log_.append(line);
    return result;
}

ReadResult Programmer::identifyServo() {
    ReadResult result;
    if (!state_.LinkUp || state_.PollBusy) return result;
    std::array<std::uint8_t, IdentityReply::kSize> reply{};
    // The identify command goes through the memory-read path into IdentityReply::kSize bytes; a
    // failed transfer means family none whatever the buffer holds.
    const bool answered = transport_.ReadServoMemory(CMD_IDENTIFY, kImageAddress, reply.data(), IdentityReply::kSize);
    const auto identity = IdentityReply::fromBytes(reply.data());
    state_.Family = answered ? classifyIdentity(identity) : ServoFamily::None;
    if (state_.Family == ServoFamily::None) {
        // Empty values rather than none, so infoLines gives each caption with nothing after it;
        // Family none also makes Write refuse.
        shown_.familyA = shown_.familyB = ServoInfo{ServoFamily::None, "", "", ""};
        result.outcome = ReadOutcome::NotIdentified;
        return result;
    }
    identified(state_.Family, identity);
    result.servo = {state_.Family, firmware_, std::nullopt, std::nullopt};
    result.outcome = ReadOutcome::Identified;
    return result;
}

ReadResult Programmer::readServo() {
    ReadResult result = identifyServo();
    if (result.outcome != ReadOutcome::Identified) return result;
    clock_.sleep(kChunkPause);
    std::array<std::uint8_t, kImageSize> buffer{};
    if (!transport_.ReadServoMemory(CMD_READ_MEMORY, kImageAddress, buffer.data(), kImageSize)) {
        result.outcome = ReadOutcome::ImageFailed;
        return result;
    }
    result.image = ParameterImage(buffer);
    // The identity is rebuilt with the image's name and date for family A; only then is the
    // family-A group replaced.
    result.servo = servoInfo(result.servo.family, result.servo.firmware, result.image);
    if (result.servo.family == ServoFamily::FamilyA) shown_.familyA = result.servo;
    showImage(result.servo.family, result.image);
    result.outcome = ReadOutcome::Done;
    return result;
}

WriteOutcome Programmer::write(const BeforeWrite& beforeWrite) {
    // No image is passed, so writeServo merges the settings; every WriteOutcome has a line, while
    // a throwing hook skips the append.
    const WriteOutcome outcome = writeServo(nullptr, beforeWrite);
    log_.append(logLine(outcome));
    return outcome;
}

WriteOutcome Programmer::writeImage(const ParameterImage& image, const BeforeWrite& beforeWrite) {
    const WriteOutcome outcome = writeServo(&image, beforeWrite);
    log_.append(logLine(outcome));
    if (outcome != WriteOutcome::Done) return outcome;
    if (state_.Family == ServoFamily::FamilyA) {
        shown_.familyA->name = servoName(image_);
        shown_.familyA->date = manufactureDate(image_);
    }
    showImage(state_.Family, image_);
    view_.showSettings();
    return outcome;
}

std::optional<ParameterImage> Programmer::readImage() {
    std::array<std::uint8_t, kImageSize> buffer{};
    if (!transport_.ReadServoMemory(CMD_READ_MEMORY, kImageAddress, buffer.data(), kImageSize)) return std::nullopt;
    return ParameterImage(buffer);
}

WriteOutcome Programmer::writeServo(const ParameterImage* exact, const BeforeWrite& beforeWrite) {
    // Family none, set by a failed identification or a poll that saw no family-A servo, blocks
    // writing.
    if (!state_.LinkUp || state_.Family == ServoFamily::None || state_.PollBusy) return WriteOutcome::NotConnected;
    std::array<std::uint8_t, kImageSize> buffer{};
    if (!transport_.ReadServoMemory(CMD_READ_MEMORY, kImageAddress, buffer.data(), kImageSize))
        return WriteOutcome::ReadBackFailed;
    const ParameterImage current(buffer);
    // The hook runs before image_ changes, so a throw from it leaves the shared image and the
    // servo as they were.
    if (beforeWrite) beforeWrite(current, servoInfo(state_.Family, firmware_, current));
    image_ = exact ? *exact : current;
    // Only the merge path stores the settings, so an exact image is sent byte for byte; on
    // WriteFailed image_ already holds what was meant to be sent.
    if (!exact) storeSettings();
    const bool written =
        transport_.WriteServoMemory(CMD_WRITE_MEMORY, kImageAddress, image_.bytes().data(), kImageSize);
    return written ? WriteOutcome::Done : WriteOutcome::WriteFailed;
}

// loadSvo throws before the shared image is touched.
void Programmer::open(const std::string& path) { open(loadSvo(path)); }

void Programmer::open(const ParameterImage& image) {
    image_ = image;
    // With Family none the settings stay as they were, though the image is replaced and the view
    // refreshes.
    showImage(state_.Family, image_);
    view_.showSettings();
}

void Programmer::save(const std::string& path) {
    // The file is created before the merge: one that cannot be created
    // leaves the shared image as it was.
    SvoWriter writer(path);
    writer.commit(mergedImage());
}

const ParameterImage& Programmer::mergedImage() {
    // Stores by the current family, so with Family none the image comes back unmerged.
    storeSettings();
    return image_;
}

}  // namespace servoprog
