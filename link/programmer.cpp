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
    case ReadOutcome::Done: return family == ServoFamily::FamilyC ? nullptr : "Success read parameter!";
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

std::string manufactureDate(const ParameterImage& image) {
    return std::to_string(2000 + image.byte(offset::kManufactureYear)) + "/" +
           std::to_string(image.byte(offset::kManufactureMonth)) + "/" +
           std::to_string(image.byte(offset::kManufactureDay));
}

std::string firmwareLine(const std::string& firmware) { return "Firmware: " + firmware; }
std::string servoNameLine(const std::string& name) { return "Servo Name: " + name; }
std::string manufactureLine(const std::string& date) { return "Manufacture: " + date; }
std::string servoNameLine(const ParameterImage& image) { return servoNameLine(servoName(image)); }
std::string manufactureLine(const ParameterImage& image) { return manufactureLine(manufactureDate(image)); }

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

void Programmer::release() {
    if (!state_.ClaimedDevice) return;
    state_.LinkUp = false;
    controller_.release(state_.ClaimedDevice);
    state_.ClaimedDevice.reset();
}

void Programmer::ShowConnection(bool connected) { view_.showConnection(connected); }

void Programmer::firmwareReplaced() {
    state_.PollBusy = false;
    state_.ServoPresent = false;
    state_.ServoPresentBefore = false;
    state_.Family = ServoFamily::None;
}

UpdateLink Programmer::updateLink() { return {transport_, state_, clock_, [this] { firmwareReplaced(); }}; }

void Programmer::adapterArrived(const std::shared_ptr<HidDevice>& device) {
    if (device->vendorId() != kAdapterVendorId || device->productId() != kAdapterProductId) return;
    if (!state_.ClaimedDevice) state_.ClaimedDevice = controller_.CheckOutByID(kAdapterVendorId, kAdapterProductId);
    if (state_.ClaimedDevice) {
        AdapterConnected();
        state_.ServoPresentBefore = false;
        state_.ServoPresent = false;
    } else {
        AdapterRemoved();
        timer_.stop();
    }
}

void Programmer::AdapterConnected() {
    state_.LinkUp = true;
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
    if (outcome == PollOutcome::Arrived || outcome == PollOutcome::ArrivedUnread) view_.showSettings();
    if (const char* line = logLine(outcome)) log_.append(line);
    return outcome;
}

PollOutcome Programmer::poll() {
    if (!state_.LinkUp) {
        state_.PollBusy = false;
        return PollOutcome::NoLink;
    }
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
    if (reply[ReplyReport::kAcknowledge] != 1 || reply[ReplyReport::kError] != 0) {
        state_.ServoPresent = false;
    } else {
        const bool familyA = identity.code == kIdentityFamilyA && identity.versionMiddle == kVersionMiddleAC;
        state_.ServoPresent = familyA;
        state_.Family = familyA ? ServoFamily::FamilyA : ServoFamily::None;
        view_.showFamilyAPage();
    }

    PollOutcome outcome = state_.ServoPresent ? PollOutcome::Present : PollOutcome::Absent;
    if (!state_.ServoPresentBefore && state_.ServoPresent) {
        clock_.sleep(kChunkPause);
        firmware_ = versionText(identity);
        lines_.familyA.firmware = firmwareLine(firmware_);
        std::array<std::uint8_t, kImageSize> buffer{};
        outcome = PollOutcome::ArrivedUnread;
        if (transport_.ReadServoMemory(CMD_READ_MEMORY, kImageAddress, buffer.data(), kImageSize)) {
            const ParameterImage image(buffer);
            showNameAndDate(image);
            ShowFamilyAParameters(settings_, image);
            outcome = PollOutcome::Arrived;
        }
    }
    if (state_.ServoPresentBefore && !state_.ServoPresent) outcome = PollOutcome::Removed;
    state_.ServoPresentBefore = state_.ServoPresent;
    state_.PollBusy = false;
    return outcome;
}

void Programmer::reportMissingPermission() {
    // The poll repeats every tick; the user needs the advice once per adapter.
    if (permissionReported_ || !state_.ClaimedDevice ||
        state_.ClaimedDevice->lastError() != DeviceError::PermissionDenied)
        return;
    permissionReported_ = true;
    log_.append(permissionHint(state_.ClaimedDevice->path()));
}

void Programmer::showNameAndDate(const ParameterImage& image) {
    lines_.familyA.name = servoNameLine(image);
    lines_.familyA.manufacture = manufactureLine(image);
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

ReadResult Programmer::read() {
    const ReadResult result = readServo();
    if (result.outcome != ReadOutcome::NotConnected) view_.showSettings();
    if (const char* line = logLine(result.outcome, result.servo.family)) log_.append(line);
    return result;
}

ReadResult Programmer::readServo() {
    ReadResult result;
    if (!state_.LinkUp || state_.PollBusy) return result;
    std::array<std::uint8_t, kImageSize> buffer{};
    const bool identified =
        transport_.ReadServoMemory(CMD_IDENTIFY, kImageAddress, buffer.data(), IdentityReply::kSize);
    const auto identity = IdentityReply::fromBytes(buffer.data());
    const ServoFamily family = identified ? classifyIdentity(identity) : ServoFamily::None;
    state_.Family = family;
    if (family == ServoFamily::None) {
        lines_.familyA = {servoNameLine(""), manufactureLine(""), firmwareLine("")};
        lines_.familyB = lines_.familyA;
        result.outcome = ReadOutcome::NotIdentified;
        return result;
    }
    result.servo.family = family;
    result.servo.firmware = versionText(identity);
    firmware_ = result.servo.firmware;
    lines_.familyA.firmware = firmwareLine(result.servo.firmware);
    clock_.sleep(kChunkPause);
    if (!transport_.ReadServoMemory(CMD_READ_MEMORY, kImageAddress, buffer.data(), kImageSize)) {
        result.outcome = ReadOutcome::ImageFailed;
        return result;
    }
    const ParameterImage image(buffer);
    if (family == ServoFamily::FamilyA) {
        result.servo.name = servoName(image);
        result.servo.date = manufactureDate(image);
        showNameAndDate(image);
    }
    showImage(family, image);
    result.image = image;
    result.outcome = ReadOutcome::Done;
    return result;
}

WriteOutcome Programmer::write() {
    const WriteOutcome outcome = writeServo(nullptr);
    log_.append(logLine(outcome));
    return outcome;
}

WriteOutcome Programmer::writeImage(const ParameterImage& image) {
    const WriteOutcome outcome = writeServo(&image);
    log_.append(logLine(outcome));
    if (outcome != WriteOutcome::Done) return outcome;
    if (state_.Family == ServoFamily::FamilyA) showNameAndDate(image_);
    showImage(state_.Family, image_);
    view_.showSettings();
    return outcome;
}

std::optional<ParameterImage> Programmer::readImage() {
    std::array<std::uint8_t, kImageSize> buffer{};
    if (!transport_.ReadServoMemory(CMD_READ_MEMORY, kImageAddress, buffer.data(), kImageSize)) return std::nullopt;
    return ParameterImage(buffer);
}

WriteOutcome Programmer::writeServo(const ParameterImage* exact) {
    if (!state_.LinkUp || state_.Family == ServoFamily::None || state_.PollBusy) return WriteOutcome::NotConnected;
    std::array<std::uint8_t, kImageSize> buffer{};
    if (!transport_.ReadServoMemory(CMD_READ_MEMORY, kImageAddress, buffer.data(), kImageSize))
        return WriteOutcome::ReadBackFailed;
    const ParameterImage current(buffer);
    if (beforeWrite_) {
        ServoInfo servo;
        servo.family = state_.Family;
        servo.firmware = firmware_;
        if (state_.Family == ServoFamily::FamilyA) {
            servo.name = servoName(current);
            servo.date = manufactureDate(current);
        }
        beforeWrite_(current, servo);
    }
    image_ = exact ? *exact : current;
    if (!exact) storeSettings();
    const bool written =
        transport_.WriteServoMemory(CMD_WRITE_MEMORY, kImageAddress, image_.bytes().data(), kImageSize);
    return written ? WriteOutcome::Done : WriteOutcome::WriteFailed;
}

FileOutcome Programmer::open() {
    const auto file = view_.chooseOpenFile();
    if (!file) return FileOutcome::Cancelled;
    image_ = loadSvo(*file);
    showImage(state_.Family, image_);
    view_.showSettings();
    return FileOutcome::Done;
}

FileOutcome Programmer::save() {
    const auto file = view_.chooseSaveFile();
    if (!file) return FileOutcome::Cancelled;
    // The file is created before the merge: one that cannot be created
    // leaves the shared image as it was.
    SvoWriter writer(*file);
    storeSettings();
    writer.commit(image_);
    return FileOutcome::Done;
}

}  // namespace servoprog
