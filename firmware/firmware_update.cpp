/*
 * Runs one firmware update: run() guards against a second run and stops the poll timer, update()
 * walks the steps in order, and finish() reports the end. The order matters because greet() sets
 * bootId_, which checkPackage() compares against, and exchangePad() sets pad_, which every
 * sendData() scrambles with. fill_ is drawn on by the pad exchange and by each packet builder in
 * turn. closingLines turns each outcome into the log lines finish() appends.
 */
#include "firmware_update.h"

#include "boot_transport.h"
#include "package_loader.h"

#include <array>
#include <chrono>
#include <cstdio>

namespace servoprog {
namespace {

constexpr std::array<std::uint8_t, 5> kHelloPacket = {0x00, 0x01, 0x02, 0x03, 0x04};
constexpr std::uint8_t kHelloMarker = 0x56;  // "V"
constexpr std::chrono::milliseconds kHelloPause{5};

std::string writeErrorLine(std::uint8_t answer, std::size_t line) {
    char text[48];
    std::snprintf(text, sizeof text, "-->0x%.2x at %zu line", answer, line);
    return text;
}

// Only the outcome is set; fault, line and answer keep their defaults.
UpdateResult ended(UpdateOutcome outcome) {
    UpdateResult result;
    result.outcome = outcome;
    return result;
}

UpdateResult refused(PackageFault fault) {
    // A WrongServo fault keeps its own outcome, and every other fault kind becomes BadPackage.
    UpdateResult result =
        ended(fault.kind() == ErrorKind::WrongServo ? UpdateOutcome::WrongServo : UpdateOutcome::BadPackage);
    result.fault = std::move(fault);
    return result;
}

UpdateResult failedAt(UpdateOutcome outcome, std::size_t line, std::optional<std::uint8_t> answer) {
    UpdateResult result = ended(outcome);
    result.line = line;
    // No answer is reported as 0, so the log cannot tell a missing answer from a 0x00 one.
    result.answer = answer.value_or(0);
    return result;
}

}  // namespace

std::vector<std::string> closingLines(const UpdateResult& result) {
    constexpr const char* kUpdateError = "Error Update,please check connect.";
    switch (result.outcome) {
    case UpdateOutcome::Done: return {"Success Update!"};
    // Busy logs nothing, so a refused second click leaves the running update's log alone.
    case UpdateOutcome::Busy: return {};
    case UpdateOutcome::NotConnected: return {"Error :Please check connect of module!"};
    case UpdateOutcome::NoBootloader: return {"Boot Version:ERROR!"};
    case UpdateOutcome::Cancelled: return {kUpdateError};
    case UpdateOutcome::BadPackage:
    // Without a fault the line is empty rather than missing.
    case UpdateOutcome::WrongServo: return {result.fault ? result.fault->what() : std::string()};
    case UpdateOutcome::LinkLost: return {"Error Update-01 please check connect."};
    case UpdateOutcome::EraseFailed: return {"Error Update-02 Erase error.", kUpdateError};
    case UpdateOutcome::WriteFailed:
        return {"Error Update-02 Write error.", writeErrorLine(result.answer, result.line), kUpdateError};
    }
    // Reached only for a value outside the listed outcomes.
    return {};
}

FirmwareUpdate::FirmwareUpdate(UpdateLink link, MessageLog& log, PollTimer& timer, UpdateHost& host,
                               ProgressPort& progress, std::vector<std::uint8_t> packageKey, FillBytes fill)
    : link_(std::move(link)),
      log_(log),
      timer_(timer),
      host_(host),
      progress_(progress),
      packageKey_(std::move(packageKey)),
      fill_(fill) {}

UpdateResult FirmwareUpdate::run() {
    // The between-packets hook lets the window run its handlers; a second
    // update then would interleave its reports with ours.
    if (running_) return ended(UpdateOutcome::Busy);
    running_ = true;
    // The destructor clears running_ on a return or an exception alike, so the window never stays
    // locked.
    struct RunningScope {
        bool& running;
        ~RunningScope() { running = false; }
    } scope{running_};

    // The poll stays stopped for the whole run; finish() alone decides whether it starts again.
    timer_.stop();
    // Reset so that a failure before the first line is sent reports 0 percent and not the last
    // run's figure.
    percent_ = 0;
    UpdateResult result;
    try {
        result = update();
    } catch (...) {
        // An error raised on the way (a key the cipher cannot take, the
        // virtual servo's file refusing a change) ends the progress too.
        progress_.progress({UpdateProgress::Phase::Failed, percent_});
        // finish() is skipped on this path, so no closing lines are logged; the caller gets the
        // same exception.
        throw;
    }
    finish(result);
    return result;
}

UpdateResult FirmwareUpdate::update() {
    const LinkState& link = link_.state;
    if (!link.LinkUp || link.Family == ServoFamily::None || link.PollBusy) return ended(UpdateOutcome::NotConnected);
    // greet() runs before the package is chosen, because checking the package needs the bootId_ it
    // sets.
    if (!greet()) return ended(UpdateOutcome::NoBootloader);
    std::optional<PackageChoice> package = host_.choosePackage();
    if (!package) return ended(UpdateOutcome::Cancelled);
    ListingCheck checked = checkPackage(std::move(*package));
    if (auto* fault = std::get_if<PackageFault>(&checked)) return refused(std::move(*fault));
    const CheckedListing& listing = std::get<CheckedListing>(checked);
    // The pad is agreed only after the package passed every check, so a refused package sends
    // nothing past the hello.
    if (!exchangePad()) return ended(UpdateOutcome::LinkLost);
    log_.append("Update....Don't Remove device!");
    log_.repaint();
    const std::size_t lines = listing.lines.size();
    for (std::size_t j = 0; j < lines; ++j) {
        if (UpdateResult failed = sendLine(listing.lines[j], j); failed.outcome != UpdateOutcome::Done) return failed;
        // With 4 lines the events report 0, 25, 50 and 75; only finish() reports 100, on Done.
        percent_ = static_cast<int>(j * 100 / lines);
        progress_.progress({UpdateProgress::Phase::Sending, percent_});
        // The host may run other handlers here, which is why run() refuses to start again while
        // running_ is set.
        host_.betweenPackets();
    }
    return ended(UpdateOutcome::Done);
}

void FirmwareUpdate::finish(const UpdateResult& result) {
    // The progress ends first, so that a bar stands above the closing lines.
    if (result.outcome == UpdateOutcome::Done)
        progress_.progress({UpdateProgress::Phase::Done, 100});
    else
        progress_.progress({UpdateProgress::Phase::Failed, percent_});
    // Every end after the guard tells the bootloader to leave. The poll comes
    // back where the servo is known untouched (or freshly programmed); after
    // a cancelled choice or a failed erase or write it stays off until an
    // adapter is announced again. A refusal by the guard restarts it too, so
    // that a tick can clear PollBusy and see a servo plugged in later.
    if (result.outcome != UpdateOutcome::NotConnected) LeaveBootloader(link_.transport);
    if (result.outcome == UpdateOutcome::Done) link_.firmwareReplaced();
    switch (result.outcome) {
    case UpdateOutcome::Cancelled:
    case UpdateOutcome::EraseFailed:
    case UpdateOutcome::WriteFailed:
    case UpdateOutcome::Busy: break;
    default: timer_.start();
    }
    // The closing lines come after the progress ends and the bootloader is told to leave.
    for (const std::string& line : closingLines(result)) log_.append(line);
}

bool FirmwareUpdate::greet() {
    SendBootPacket(link_.transport, CMD_BOOT_HELLO, kHelloPacket);
    // The pause gives the bootloader time to answer before the reply is read.
    link_.clock.sleep(kHelloPause);
    std::array<std::uint8_t, 6> hello{};
    // The buffer starts zeroed, so bytes a short reply does not fill read as 0.
    if (ReceiveBootReply(link_.transport, hello) == 0 || hello[0] != kHelloMarker) return false;
    // The version text is the first four reply bytes, marker included.
    log_.append("Boot Version:" + std::string(hello.begin(), hello.begin() + 4));
    bootId_ = {hello[4], hello[5]};
    return true;
}

ListingCheck FirmwareUpdate::checkPackage(PackageChoice choice) const {
    // A file or its bytes are decrypted and fully checked against the greeted bootloader's id.
    if (const auto* file = std::get_if<std::filesystem::path>(&choice)) return readPackage(*file, packageKey_, bootId_);
    if (const auto* read = std::get_if<PackageBytes>(&choice)) return readPackage(read->bytes, read->name, packageKey_, bootId_);
    CheckedListing& listing = std::get<CheckedListing>(choice);
    // An already checked listing only has its header id compared.
    if (std::optional<PackageFault> fault = checkBootId(listing, bootId_)) return std::move(*fault);
    return std::move(listing);
}

bool FirmwareUpdate::exchangePad() {
    std::array<std::uint8_t, kBootPacketLength> sent;
    // The bytes sent are drawn from fill_, so a seeded fill repeats the pad exactly.
    for (auto& byte : sent) byte = fill_.next();
    SendBootPacket(link_.transport, CMD_BOOT_SESSION, sent);
    std::array<std::uint8_t, kBootPacketLength> received;
    // If nothing comes back, pad_ keeps its old value.
    if (ReceiveBootReply(link_.transport, received) == 0) return false;
    pad_ = agreePad(sent, received);
    return true;
}

UpdateResult FirmwareUpdate::sendLine(const ListingLine& line, std::size_t index) {
    if (line.erase) {
        // On a line of both kinds the erase goes first, and a failed erase stops before the write.
        const std::optional<std::uint8_t> answer = sendData(buildErasePacket(line.erase->bytes, fill_));
        // A missing answer (nullopt) never equals kEraseAnswer, so it fails too.
        if (answer != kEraseAnswer) return failedAt(UpdateOutcome::EraseFailed, index, answer);
    }
    if (line.data) {
        const WritePacket write = buildWritePacket(line.data->bytes, fill_);
        const std::optional<std::uint8_t> answer = sendData(write.bytes);
        // A missing answer fails even where the expected checksum is 0x00.
        if (answer != write.expectedAnswer)
            return failedAt(UpdateOutcome::WriteFailed, index, answer);
    }
    return ended(UpdateOutcome::Done);
}

std::optional<std::uint8_t> FirmwareUpdate::sendData(PacketBuffer packet) {
    // The packet is scrambled in place with the agreed pad; only its first kBootPacketLength bytes
    // are sent.
    scramble(packet, pad_);
    SendBootPacket(link_.transport, CMD_BOOT_DATA, std::span(packet).first(kBootPacketLength));
    std::uint8_t answer = 0;
    // The reply is a single byte; nullopt means none came.
    if (ReceiveBootReply(link_.transport, std::span(&answer, 1)) == 0) return std::nullopt;
    return answer;
}

}  // namespace servoprog
