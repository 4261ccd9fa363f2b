/*
 * Runs a bootloader firmware update for the window. imgUPFClick stops the poll timer and greets
 * the bootloader. It then loads the chosen package and checks it against the boot id from the
 * hello, and agrees a session pad. Each listing line then goes out as a scrambled data packet
 * whose answer is checked. Every exit after the hello is sent calls LeaveBootloader, and running_
 * is cleared on every return. fill_ supplies both the pad bytes and the packet fills, so one seed
 * fixes a whole session.
 */
#include "bootloader_update.h"

#include "boot_transport.h"
#include "package_loader.h"

#include "cipher/Xaes.h"

#include <array>
#include <chrono>
#include <cstdio>

namespace servoprog {
namespace {

constexpr std::array<std::uint8_t, 5> kHelloPacket = {0x00, 0x01, 0x02, 0x03, 0x04};
constexpr std::uint8_t kHelloMarker = 0x56;  // "V"
constexpr std::chrono::milliseconds kHelloPause{5};

std::string WriteErrorLine(std::uint8_t answer, std::size_t line) {
    char text[48];
    // Two lowercase hex digits, then the zero-based line index: answer 0x3 at index 7 gives
    // "-->0x03 at 7 line".
    std::snprintf(text, sizeof text, "-->0x%.2x at %zu line", answer, line);
    return text;
}

}  // namespace

void UpdateHost::showProgress(int percent) {
    // The previous progress line is replaced, so each percent does not add a new line.
    deleteLastLog();
    appendLog(std::to_string(percent) + "%");
    repaintLog();
}

BootloaderUpdate::BootloaderUpdate(Transport& transport, UpdateHost& host, std::vector<std::uint8_t> packageKey)
    : BootloaderUpdate(transport, host, std::move(packageKey), FillBytes()) {}

BootloaderUpdate::BootloaderUpdate(Transport& transport, UpdateHost& host, std::vector<std::uint8_t> packageKey,
                                   FillBytes fill)
    : transport_(transport), host_(host), packageKey_(std::move(packageKey)), fill_(fill) {}

void BootloaderUpdate::imgUPFClick() {
    // The between-packets hook lets the window run its handlers; a second
    // update then would interleave its reports with ours.
    if (running_) return;
    running_ = true;
    // Resets running_ on every return below, including one through an exception.
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{running_};

    host_.stopPollTimer();
    const LinkState& link = transport_.state();
    if (!link.LinkUp || link.Family == ServoFamily::None || link.PollBusy) {
        host_.appendLog("Error :Please check connect of module!");
        // Restarted so that a tick can clear PollBusy and see a servo plugged in later.
        host_.startPollTimer();
        return;
    }
    if (!greet()) {
        host_.appendLog("Boot Version:ERROR!");
        LeaveBootloader(transport_);
        host_.startPollTimer();
        return;
    }
    const std::optional<std::filesystem::path> package = host_.choosePackage();
    if (!package) return errorExit();
    const std::optional<FirmwareListing> listing = loadCheckedListing(*package);
    if (!listing) return;
    if (!agreePad()) {
        LeaveBootloader(transport_);
        host_.startPollTimer();
        host_.appendLog("Error Update-01 please check connect.");
        return;
    }
    host_.appendLog("Update....Don't Remove device!");
    host_.repaintLog();
    const std::size_t lines = listing->lines.size();
    for (std::size_t j = 0; j < lines; ++j) {
        if (!sendLine(listing->lines[j], j)) return errorExit();
        // The percent counts lines finished before this one: with 4 lines it shows 0, 25, 50 and
        // 75, and succeed() logs the end.
        host_.showProgress(static_cast<int>(j * 100 / lines));
        host_.betweenPackets();
    }
    succeed();
}

bool BootloaderUpdate::greet() {
    SendBootPacket(transport_, CMD_BOOT_HELLO, kHelloPacket);
    // The bootloader gets 5 ms before its reply is read.
    transport_.clock().sleep(kHelloPause);
    std::array<std::uint8_t, 6> hello{};
    if (ReceiveBootReply(transport_, hello) == 0 || hello[0] != kHelloMarker) return false;
    // Logs bytes 0-3, the marker and the three version characters. Bytes 4 and 5 are the boot id
    // that CheckListing compares the listing with.
    host_.appendLog("Boot Version:" + std::string(hello.begin(), hello.begin() + 4));
    bootId_ = {hello[4], hello[5]};
    return true;
}

std::optional<FirmwareListing> BootloaderUpdate::loadCheckedListing(const std::filesystem::path& package) {
    PackageLoad load = LoadFirmwareListing(package, packageKey_);
    if (load.result != cipher::kDecrypted) {
        refuse(DecryptFaultLine(load.result));
        return std::nullopt;
    }
    if (const std::optional<PackageFault> fault = CheckListing(load.listing, bootId_)) {
        refuse(fault->message);
        return std::nullopt;
    }
    return std::move(load.listing);
}

bool BootloaderUpdate::agreePad() {
    std::array<std::uint8_t, kBootPacketLength> sent;
    // The pad is sent XOR received, so both ends derive it from this one exchange.
    for (auto& byte : sent) byte = fill_.next();
    SendBootPacket(transport_, CMD_BOOT_SESSION, sent);
    std::array<std::uint8_t, kBootPacketLength> received;
    if (ReceiveBootReply(transport_, received) == 0) return false;
    pad_ = AgreePad(sent, received);
    return true;
}

bool BootloaderUpdate::sendLine(const std::string& line, std::size_t index) {
    // A line that is neither an erase nor a data record is skipped and counts as sent.
    if (IsEraseLine(line)) {
        const std::optional<std::uint8_t> answer = sendData(BuildErasePacket(ReadEraseLine(line), fill_));
        // A missing answer also fails here, since nullopt never equals kEraseAnswer.
        if (answer != kEraseAnswer) {
            host_.appendLog("Error Update-02 Erase error.");
            return false;
        }
    }
    if (IsDataRecordLine(line)) {
        const WritePacket write = BuildWritePacket(ReadRecordBytes(line), fill_);
        const std::optional<std::uint8_t> answer = sendData(write.bytes);
        // A missing answer fails even where the expected checksum is 0x00.
        if (answer != write.expectedAnswer) {
            host_.appendLog("Error Update-02 Write error.");
            // A missing answer is logged as 0x00.
            host_.appendLog(WriteErrorLine(answer.value_or(0), index));
            return false;
        }
    }
    return true;
}

std::optional<std::uint8_t> BootloaderUpdate::sendData(PacketBuffer packet) {
    // `packet` is a copy, so scrambling leaves the caller's buffer as it was built.
    Scramble(packet, pad_);
    SendBootPacket(transport_, CMD_BOOT_DATA, std::span(packet).first(kBootPacketLength));
    std::uint8_t answer = 0;
    if (ReceiveBootReply(transport_, std::span(&answer, 1)) == 0) return std::nullopt;
    return answer;
}

void BootloaderUpdate::refuse(const std::string& line) {
    host_.appendLog(line);
    LeaveBootloader(transport_);
    host_.startPollTimer();
}

void BootloaderUpdate::errorExit() {
    LeaveBootloader(transport_);
    host_.appendLog("Error Update,please check connect.");
}

void BootloaderUpdate::succeed() {
    LeaveBootloader(transport_);
    LinkState& link = transport_.state();
    // After leaving the bootloader, the link is set to no servo and no family, with PollBusy
    // clear, before polling restarts.
    link.PollBusy = false;
    link.ServoPresent = false;
    link.ServoPresentBefore = false;
    link.Family = ServoFamily::None;
    host_.startPollTimer();
    host_.appendLog("Success Update!");
}

}  // namespace servoprog
