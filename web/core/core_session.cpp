/*
 * Turns the Programmer, the safe Write and the firmware update into operations that take strings,
 * numbers and byte spans from core.js and answer JSON text. A setting is addressed by its control
 * name, which is looked up in the registry on each call. Enum results become camel-case strings
 * through the switch tables below. The constructor wires the update to the Programmer's update
 * link and the page ports, then starts the WebHID controller. `read`, `write`, `restore`, `open`,
 * `enter`, `step` and `update` change the state that a later `stateJson` reports.
 */
#include "core_session.h"

#include "json_text.h"
#include "settings_access.h"

#include "cipher/package_key.h"
#include "files/svo_file.h"
#include "firmware/package_loader.h"
#include "params/setting_registry.h"

#include <algorithm>
#include <stdexcept>

namespace servoprog {
namespace {

// What a package fault names as its context, where a package file's path
// would stand; the page shows only the fault's log line.
const char* const kPackageName = "package.sfw";

// Each switch here covers every enumerator it names. The trailing empty string is returned only
// for a value outside them.
const char* kindName(SettingKind kind) {
    switch (kind) {
    case SettingKind::Range: return "range";
    case SettingKind::Flag: return "flag";
    case SettingKind::Choice: return "choice";
    case SettingKind::LevelTime: return "levelTime";
    case SettingKind::LevelPower: return "levelPower";
    }
    return "";
}

// This is a linear search over the registry by control name, mapping a page id to the internal
// setting id. An unknown id throws invalid_argument, which core_exports.cpp turns into {"error":
// message}.
const Setting& settingById(const std::string& id) {
    for (const Setting& entry : settingRegistry())
        if (entry.control == id) return entry;
    throw std::invalid_argument("no setting " + id);
}

// None becomes "", so the state's family is empty until a family is known.
std::string familyText(ServoFamily family) { return family == ServoFamily::None ? "" : familyName(family); }

const char* outcomeName(ReadOutcome outcome) {
    switch (outcome) {
    case ReadOutcome::Done: return "done";
    case ReadOutcome::Identified: return "identified";
    case ReadOutcome::NotConnected: return "notConnected";
    case ReadOutcome::NotIdentified: return "notIdentified";
    case ReadOutcome::ImageFailed: return "imageFailed";
    }
    return "";
}

const char* statusName(SafeWriteStatus status) {
    switch (status) {
    case SafeWriteStatus::Written: return "written";
    case SafeWriteStatus::NotWritten: return "notWritten";
    case SafeWriteStatus::BackupFailed: return "backupFailed";
    case SafeWriteStatus::OtherFamily: return "otherFamily";
    case SafeWriteStatus::OtherServo: return "otherServo";
    case SafeWriteStatus::ReadBackFailed: return "readBackFailed";
    case SafeWriteStatus::VerifyFailed: return "verifyFailed";
    }
    return "";
}

const char* outcomeName(UpdateOutcome outcome) {
    switch (outcome) {
    case UpdateOutcome::Done: return "done";
    case UpdateOutcome::Busy: return "busy";
    case UpdateOutcome::NotConnected: return "notConnected";
    case UpdateOutcome::NoBootloader: return "noBootloader";
    case UpdateOutcome::Cancelled: return "cancelled";
    case UpdateOutcome::BadPackage: return "badPackage";
    case UpdateOutcome::WrongServo: return "wrongServo";
    case UpdateOutcome::LinkLost: return "linkLost";
    case UpdateOutcome::EraseFailed: return "eraseFailed";
    case UpdateOutcome::WriteFailed: return "writeFailed";
    }
    return "";
}

// Copies the built-in key into a vector, the form that FirmwareUpdate and setPackageKey take.
std::vector<std::uint8_t> firmwarePackageKey() {
    return {cipher::kFirmwarePackageKey.begin(), cipher::kFirmwarePackageKey.end()};
}

}  // namespace

// Members are built in declaration order, and update_ is declared last, so the Programmer and all
// the page ports it takes already exist.
CoreSession::CoreSession() : update_(programmer_.updateLink(), log_, timer_, host_, progress_, firmwarePackageKey()) {
    controller_.start();
}

std::string CoreSession::registryJson() {
    JsonText json;
    json.beginArray();
    for (const Setting& entry : settingRegistry()) {
        // Both "id" and "control" carry entry.control, so the page can key everything by the
        // control name.
        json.beginObject()
            .key("id").value(entry.control)
            .key("page").value(entry.page == SettingPage::FamilyA ? "A" : "B")
            .key("name").value(entry.name)
            .key("control").value(entry.control)
            .key("caption").value(entry.caption)
            .key("kind").value(kindName(entry.kind))
            .key("min").value(entry.min)
            .key("max").value(entry.max)
            .key("step").value(entry.step)
            .key("initial").value(entry.initial)
            .key("unit").value(entry.unit)
            .key("decimals").value(entry.decimals)
            .key("words").beginArray();
        // A setting without words gives an empty array.
        for (const std::string_view word : entry.words) json.value(word);
        json.endArray()
            .key("shown").beginObject()
            .key("times").value(entry.shown.times)
            .key("per").value(entry.shown.per)
            .key("decimals").value(entry.shown.decimals)
            .key("suffix").value(entry.shown.suffix)
            .endObject()
            .key("label").beginObject()
            .key("control").value(entry.label.control)
            .key("prefix").value(entry.label.prefix)
            .key("caption").value(entry.label.caption)
            .endObject()
            .key("disabledWhile");
        // The controlling setting is named by its control name through setting(), so it uses the
        // same id space as "id".
        if (entry.disabledWhile)
            json.beginObject()
                .key("id").value(setting(entry.disabledWhile->setting).control)
                .key("checked").value(entry.disabledWhile->checked)
                .endObject();
        else
            json.null();
        json.key("help");
        // A setting with no tip gets help null. Otherwise the spoken text goes with helpText's
        // tip.
        if (entry.help.tip.empty())
            json.null();
        else
            json.beginObject().key("spoken").value(entry.help.spoken).key("tip").value(helpText(entry)).endObject();
        json.endObject();
    }
    json.endArray();
    return json.text();
}

std::string CoreSession::stateJson() const {
    const Settings& settings = programmer_.settings();
    JsonText json;
    json.beginObject().key("settings").beginObject();
    // All three maps are keyed by control name. Labels are included only for settings that have a
    // label control.
    for (const Setting& entry : settingRegistry()) json.key(entry.control).value(settings[entry.id]);
    json.endObject().key("enabled").beginObject();
    for (const Setting& entry : settingRegistry()) json.key(entry.control).value(isEnabled(settings, entry.id));
    json.endObject().key("labels").beginObject();
    for (const Setting& entry : settingRegistry())
        if (!entry.label.control.empty()) json.key(entry.label.control).value(labelText(settings, entry.id));
    json.endObject().key("info").beginObject();
    const InfoLines lineA = infoLines(programmer_.shownServo().familyA);
    const InfoLines lineB = infoLines(programmer_.shownServo().familyB);
    // Family A's info fills the first three labels and family B's the last three. A line still
    // unset is skipped, so the page keeps that label's caption.
    for (auto [label, line] : {std::pair{"cxlblServoName", &lineA.name}, {"cxlblManuf", &lineA.manufacture},
                               {"cxlblFirm", &lineA.firmware}, {"cxlbl5", &lineB.name}, {"cxlbl6", &lineB.manufacture},
                               {"cxlbl7", &lineB.firmware}})
        if (*line) json.key(label).value(**line);
    json.endObject();
    const LinkState& link = programmer_.state();
    // cannotOpen is true only when an adapter is claimed and its last error is OpenFailed. With no
    // claimed device it is false.
    json.key("family").value(familyText(link.Family))
        .key("connected").value(view_.connected())
        .key("updating").value(update_.running())
        .key("cannotOpen").value(link.ClaimedDevice && link.ClaimedDevice->lastError() == DeviceError::OpenFailed)
        .endObject();
    return json.text();
}

void CoreSession::adapterArrived(int handle, std::uint16_t vendorId, std::uint16_t productId,
                                 const std::string& productName) {
    controller_.arrived(handle, vendorId, productId, productName);
}

void CoreSession::adapterRemoved(int handle) { controller_.removed(handle); }

void CoreSession::pollTick() { programmer_.pollTick(); }

void CoreSession::change(const std::string& id, double value) { programmer_.changeSetting(settingById(id).id, value); }

void CoreSession::enter(const std::string& id, double typed) { enterSetting(programmer_, settingById(id).id, typed); }

void CoreSession::step(const std::string& id, int steps) { stepSetting(programmer_, settingById(id).id, steps); }

std::string CoreSession::read() {
    const ReadResult result = programmer_.read();
    return JsonText().beginObject().key("outcome").value(outcomeName(result.outcome)).endObject().text();
}

// There is no restore source here, and backupOf is null, so the servo descriptions are never added
// to a plain Write's answer.
std::string CoreSession::write() { return safeWriteJson({std::nullopt, true, {}}, nullptr); }

std::string CoreSession::restore(std::span<const std::uint8_t> image, const std::string& family, bool otherServo) {
    // The size is checked before fromBuffer sees the bytes. For example, a 94-byte span throws
    // with "not 94".
    if (image.size() != kImageSize) throw std::invalid_argument("A backup holds 95 bytes, not " + std::to_string(image.size()));
    const ParameterImage backup = ParameterImage::fromBuffer(image);
    return safeWriteJson({RestoreSource{backup, family, otherServo}, true, {}}, &backup);
}

std::string CoreSession::safeWriteJson(const SafeWriteRequest& request, const ParameterImage* backupOf) {
    const SafeWriteResult result = safeWrite(programmer_, backups_, request);
    JsonText json;
    json.beginObject().key("status").value(statusName(result.status)).key("backup");
    // backup stays null when safeWrite kept no backup, for instance when it stopped before taking
    // one.
    if (result.backup)
        json.value(result.backup->location);
    else
        json.null();
    json.key("problem").value(result.problem);
    // Descriptions are added only for a restore refused because the servo differs, so the page can
    // show what the backup came from and what is connected now.
    if (backupOf && (result.status == SafeWriteStatus::OtherFamily || result.status == SafeWriteStatus::OtherServo))
        json.key("backupOf").value(servoDescription(*backupOf))
            .key("servoNow").value(servoDescription(result.servoBefore))
            .key("servoFamily").value(familyText(result.servo.family));
    return json.endObject().text();
}

std::string CoreSession::open(std::span<const std::uint8_t> file, const std::string& name) {
    // svoImage turns the bytes into an image, and its refusal names `name`. Whatever it throws
    // reaches the caller before the Programmer changes.
    programmer_.open(svoImage(file, name));
    return "{}";
}

std::string CoreSession::save() {
    return JsonText().beginObject().key("bytes").bytes(programmer_.mergedImage().bytes()).endObject().text();
}

std::string CoreSession::checkFileSize(const std::string& kind, double size, const std::string& name) {
    if (kind != "svo" && kind != "sfw") throw std::invalid_argument("No file kind " + kind);
    // A negative size from the page is clamped to 0 before the unsigned cast, so -5 is checked as
    // 0 bytes.
    const auto bytes = static_cast<std::uint64_t>(std::max(size, 0.0));
    // An empty problem means the size is accepted, and the answer is {}.
    const std::string problem = kind == "svo" ? svoSizeProblem(name, bytes) : packageSizeFault(bytes);
    JsonText json;
    json.beginObject();
    if (!problem.empty()) json.key("error").value(problem);
    return json.endObject().text();
}

std::string CoreSession::update(std::span<const std::uint8_t> package, const std::string& keyHex) {
    // An empty keyHex selects the built-in key, and anything else goes to parsePackageKey, whose
    // throw reaches the caller. The key is set on every call, so a custom key does not carry over
    // to the next update.
    const auto key = keyHex.empty() ? firmwarePackageKey() : cipher::parsePackageKey(keyHex);
    update_.setPackageKey(key);
    // This is what the update receives when it asks the host for a package.
    host_.package = PackageBytes{{package.begin(), package.end()}, kPackageName};
    // ok is true only for Done. For every other outcome the page reads the reason from its name.
    const UpdateResult result = update_.run();
    return JsonText()
        .beginObject()
        .key("ok").value(result.outcome == UpdateOutcome::Done)
        .key("outcome").value(outcomeName(result.outcome))
        .endObject()
        .text();
}

}  // namespace servoprog
