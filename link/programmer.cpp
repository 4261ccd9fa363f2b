#include "programmer.h"

#include "device/timeouts.h"

#include "base/utf8.h"
#include "files/svo_file.h"

#include <array>

namespace servoprog {
namespace {

constexpr const char* kError01 = "Error 01:Please check connect of module!";
constexpr const char* kError02 = "Error 02:Please check connect of module!";
constexpr const char* kError03 = "Error 03:Can't read parameter!";
constexpr const char* kError04 = "Error 04:Can't read parameter!";
constexpr const char* kError05 = "Error 05:Please check connect or module";
constexpr const char* kError06 = "Error 06:Can't write parameter!";

std::string firmwareLine(const IdentityReply& identity) { return "Firmware: " + versionText(identity); }

}  // namespace

std::string servoNameLine(const ParameterImage& image) {
    std::string line = "Servo Name: QEN ";
    for (std::size_t i = 0; i < offset::kServoNameLength; ++i) {
        const std::uint8_t c = image.byte(offset::kServoName + i);
        if (c == 0) break;
        appendUtf8(line, c);
    }
    return line;
}

std::string manufactureLine(const ParameterImage& image) {
    return "Manufacture: " + std::to_string(2000 + image.byte(offset::kManufactureYear)) + "/" +
           std::to_string(image.byte(offset::kManufactureMonth)) + "/" +
           std::to_string(image.byte(offset::kManufactureDay));
}

Programmer::Programmer(HidController& jv1, ProgrammerView& view, Clock& clock)
    : jv1_(jv1), view_(view), clock_(clock) {
    jv1_.setOnArrival([this](const std::shared_ptr<HidDevice>& d) { jv1Arrival(d); });
    jv1_.setOnDeviceUnplug([this](const std::shared_ptr<HidDevice>& d) { jv1DeviceUnplug(d); });
}

Programmer::~Programmer() {
    jv1_.setOnArrival(nullptr);
    jv1_.setOnDeviceUnplug(nullptr);
    FormDestroy();
}

void Programmer::FormDestroy() {
    if (!state_.ClaimedDevice) return;
    state_.LinkUp = false;
    jv1_.release(state_.ClaimedDevice);
    state_.ClaimedDevice.reset();
}

void Programmer::setPollTimer(bool enabled) {
    pollTimer_ = enabled;
    view_.setPollTimer(enabled);
}

void Programmer::ShowConnection(bool connected) {
    connected_ = connected;
    view_.showConnection(connected);
}

void Programmer::jv1Arrival(const std::shared_ptr<HidDevice>& device) {
    if (device->vendorId() != kAdapterVendorId || device->productId() != kAdapterProductId) return;
    if (!state_.ClaimedDevice) state_.ClaimedDevice = jv1_.CheckOutByID(kAdapterVendorId, kAdapterProductId);
    if (state_.ClaimedDevice) {
        AdapterConnected();
        state_.ServoPresentBefore = false;
        state_.ServoPresent = false;
    } else {
        AdapterRemoved();
        setPollTimer(false);
    }
}

void Programmer::AdapterConnected() {
    state_.LinkUp = true;
    permissionReported_ = false;
    view_.logClear();
    view_.logAppend("Adapter plug-in!");
    view_.logAppend("Info:" + state_.ClaimedDevice->productName());
    ShowConnection(true);
    setPollTimer(true);
}

void Programmer::AdapterRemoved() {
    state_.LinkUp = false;
    ShowConnection(false);
    view_.logAppend("Adapter remove!");
    state_.ServoPresentBefore = false;
    state_.ServoPresent = false;
}

void Programmer::jv1DeviceUnplug(const std::shared_ptr<HidDevice>& device) {
    if (!device || device != state_.ClaimedDevice) return;
    state_.LinkUp = false;
    setPollTimer(false);
    jv1_.release(state_.ClaimedDevice);
    AdapterRemoved();
    state_.ClaimedDevice.reset();
}

void Programmer::tmr1Timer() {
    if (!state_.LinkUp) {
        state_.PollBusy = false;
        return;
    }
    state_.PollBusy = true;

    // The identity query has buffers of its own: it must not disturb what the
    // shared command buffer carries after its payload.
    Report query{};
    query[CommandReport::kReportId] = kCommandReportId;
    query[CommandReport::kCommand] = CMD_IDENTIFY;
    query[CommandReport::kLength] = IdentityReply::kSize;
    if (!state_.ClaimedDevice->writeReport(query)) {
        reportMissingPermission();
        return;
    }
    Report reply{};
    if (!state_.ClaimedDevice->readReport(reply, kIdentityReplyTimeout)) return;

    const auto identity = IdentityReply::fromBytes(reply.data() + ReplyReport::kData);
    if (reply[ReplyReport::kAcknowledge] != 1 || reply[ReplyReport::kError] != 0) {
        state_.ServoPresent = false;
    } else {
        const bool familyA = identity.code == kIdentityFamilyA && identity.versionMiddle == kVersionMiddleAC;
        state_.ServoPresent = familyA;
        state_.Family = familyA ? ServoFamily::FamilyA : ServoFamily::None;
        view_.showFamilyAPage();
    }

    if (!state_.ServoPresentBefore && state_.ServoPresent) {
        clock_.sleep(kChunkPause);
        view_.logAppend("Servo plug-in!");
        cxlblFirm.setText(firmwareLine(identity));
        std::array<std::uint8_t, kImageSize> buffer{};
        if (transport_.ReadServoMemory(CMD_READ_MEMORY, kImageAddress, buffer.data(), kImageSize)) {
            const ParameterImage image(buffer);
            showNameAndDate(image);
            ShowFamilyAParameters(editorA_, image);
        }
    }
    if (state_.ServoPresentBefore && !state_.ServoPresent) view_.logAppend("Servo remove!");
    state_.ServoPresentBefore = state_.ServoPresent;
    state_.PollBusy = false;
}

void Programmer::reportMissingPermission() {
    // The poll repeats every tick; the user needs the advice once per adapter.
    if (permissionReported_ || state_.ClaimedDevice->lastError() != DeviceError::PermissionDenied) return;
    permissionReported_ = true;
    view_.logAppend(permissionHint(state_.ClaimedDevice->path()));
}

void Programmer::showNameAndDate(const ParameterImage& image) {
    cxlblServoName.setText(servoNameLine(image));
    cxlblManuf.setText(manufactureLine(image));
}

void Programmer::imgReadClick() {
    if (!state_.LinkUp || state_.PollBusy) {
        view_.logAppend(kError01);
        return;
    }
    std::array<std::uint8_t, kImageSize> buffer{};
    const bool identified =
        transport_.ReadServoMemory(CMD_IDENTIFY, kImageAddress, buffer.data(), IdentityReply::kSize);
    const auto identity = IdentityReply::fromBytes(buffer.data());
    const ServoFamily family = identified ? classifyIdentity(identity) : ServoFamily::None;
    if (family == ServoFamily::None) {
        view_.logAppend(kError02);
        state_.Family = ServoFamily::None;
        cxlblFirm.setText("Firmware: ");
        cxlbl7.setText(cxlblFirm.text());
        cxlblServoName.setText("Servo Name: ");
        cxlbl5.setText(cxlblServoName.text());
        cxlblManuf.setText("Manufacture: ");
        cxlbl6.setText(cxlblManuf.text());
        return;
    }
    state_.Family = family;
    cxlblFirm.setText(firmwareLine(identity));
    clock_.sleep(kChunkPause);
    if (!transport_.ReadServoMemory(CMD_READ_MEMORY, kImageAddress, buffer.data(), kImageSize)) {
        view_.logAppend(kError03);
        return;
    }
    const ParameterImage image(buffer);
    switch (family) {
    case ServoFamily::FamilyA:
        showNameAndDate(image);
        ShowFamilyAParameters(editorA_, image);
        view_.logAppend("Success read parameter!");
        break;
    case ServoFamily::FamilyB:
        ShowFamilyBParameters(editorB_, image);
        view_.logAppend("Success read parameter!");
        break;
    case ServoFamily::FamilyC:
    case ServoFamily::None: break;
    }
}

void Programmer::img5Click() {
    if (!state_.LinkUp || state_.Family == ServoFamily::None || state_.PollBusy) {
        view_.logAppend(kError05);
        return;
    }
    std::array<std::uint8_t, kImageSize> buffer{};
    if (!transport_.ReadServoMemory(CMD_READ_MEMORY, kImageAddress, buffer.data(), kImageSize)) {
        view_.logAppend(kError04);
        return;
    }
    image_ = ParameterImage(buffer);
    if (state_.Family == ServoFamily::FamilyA) StoreFamilyAParameters(editorA_, image_);
    if (state_.Family == ServoFamily::FamilyB) StoreFamilyBParameters(editorB_, image_);
    const bool written =
        transport_.WriteServoMemory(CMD_WRITE_MEMORY, kImageAddress, image_.bytes().data(), kImageSize);
    view_.logAppend(written ? "Success write parameter!" : kError06);
}

void Programmer::imgOpenClick() {
    const auto file = view_.chooseOpenFile();
    if (!file) return;
    image_ = loadSvo(*file);
    if (state_.Family == ServoFamily::FamilyA) ShowFamilyAParameters(editorA_, image_);
    if (state_.Family == ServoFamily::FamilyB) ShowFamilyBParameters(editorB_, image_);
}

void Programmer::imgSaveClick() {
    const auto file = view_.chooseSaveFile();
    if (!file) return;
    // The file is created before the merge: one that cannot be created
    // leaves the shared image as it was.
    SvoWriter writer(*file);
    if (state_.Family == ServoFamily::FamilyA) StoreFamilyAParameters(editorA_, image_);
    if (state_.Family == ServoFamily::FamilyB) StoreFamilyBParameters(editorB_, image_);
    writer.commit(image_);
}

}  // namespace servoprog
