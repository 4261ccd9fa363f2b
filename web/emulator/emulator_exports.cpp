// The virtual adapter, servo and bootloader as a module of their own, behind
// the page's fake navigator.hid (web/site/js/virtual_hid.js). Nothing here
// waits: a report goes in, its reply (if any) is ready at once, and the fake
// delivers it as an input report. The state is held in memory, and saved and
// loaded whole as the text of a state file (emulator/state_file.h), which the
// page keeps: no file is read or written per command.
//
// Entry points, each called by virtual_hid.js:
//   em_load(text)        a fresh virtual servo from a state file's text
//                        (empty: the defaults); {} or {"error": message}
//   em_state()           its state as a state file's text
//   em_send(report)      one 64-byte command report: 0 taken, 1 refused,
//                        2 the adapter is gone (unplugged)
//   em_receive(report)   its reply into 64 bytes: 64, or the length of a
//                        reply cut short, or 0 when none comes
//   em_inject(after, f)  fault `f` (noReply, shortReply, unplug, refuse,
//                        errorByte, writeFails) on the exchange `after`
//                        reports from now (0: the next one)
//   em_memory()          the servo's 95 memory bytes, as a JSON array
//   em_flash()           the programmed flash: [{address, data: [bytes]}]
//   em_exchanges()       how many command reports the adapter has taken
//   em_productName()     the adapter's product string
#include "emulator/emulator.h"

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <exception>
#include <map>
#include <memory>
#include <string>

using namespace servoprog;

namespace {

// What load errors name as the file.
const char* const kStateName = "the virtual servo's state";

// Replies are ready at once; nothing here sleeps for real.
ManualClock clock_;
std::unique_ptr<Emulator> emulator;
std::string answer;

const char* answered(std::string text) {
    answer = std::move(text);
    return answer.c_str();
}

Emulator& current() {
    if (!emulator) emulator = std::make_unique<Emulator>(clock_);
    return *emulator;
}

const std::map<std::string, Fault> kFaults = {
    {"noReply", Fault::NoReply},     {"shortReply", Fault::ShortReply}, {"unplug", Fault::Unplug},
    {"refuse", Fault::Refuse},       {"errorByte", Fault::ErrorByte},   {"writeFails", Fault::WriteFails},
};

// How many bytes of a reply cut short arrive.
constexpr int kShortReplyLength = 16;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* em_load(const char* text) {
    try {
        emulator.reset();
        Emulator& fresh = current();
        if (*text) {
            const nlohmann::json document = nlohmann::json::parse(text);
            fresh.servo().setState(stateFromJson(document, kStateName));
            fresh.bootloader().setState(bootloaderFromJson(document, kStateName));
        }
        return answered("{}");
    } catch (const std::exception& e) {
        emulator.reset();
        return answered(nlohmann::json{{"error", e.what()}}.dump());
    }
}

EMSCRIPTEN_KEEPALIVE const char* em_state() {
    nlohmann::json document = nlohmann::json::object();
    stateToJson(current().servo().state(), document);
    bootloaderToJson(current().bootloader().state(), document);
    return answered(document.dump());
}

EMSCRIPTEN_KEEPALIVE int em_send(const std::uint8_t* bytes) {
    VirtualAdapter& adapter = current().adapter();
    Report report{};
    std::copy(bytes, bytes + kReportSize, report.begin());
    if (adapter.unplugged()) return 2;
    const bool taken = adapter.writeReport(report);
    if (adapter.unplugged()) return 2;
    return taken ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE int em_receive(std::uint8_t* bytes) {
    VirtualAdapter& adapter = current().adapter();
    Report report{};
    if (adapter.readReport(report, std::chrono::milliseconds{0})) {
        std::copy(report.begin(), report.end(), bytes);
        return static_cast<int>(kReportSize);
    }
    return adapter.lastError() == DeviceError::ShortReport ? kShortReplyLength : 0;
}

EMSCRIPTEN_KEEPALIVE int em_inject(int after, const char* fault) {
    const auto found = kFaults.find(fault);
    if (found == kFaults.end() || after < 0) return 0;
    VirtualAdapter& adapter = current().adapter();
    adapter.injectFault(adapter.exchanges() + static_cast<std::size_t>(after), found->second);
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char* em_memory() {
    return answered(nlohmann::json(current().servo().state().memory).dump());
}

EMSCRIPTEN_KEEPALIVE const char* em_flash() {
    nlohmann::json runs = nlohmann::json::array();
    current().bootloader().state().flash.forEachRun([&](std::uint16_t address, std::span<const std::uint8_t> bytes) {
        runs.push_back({{"address", address}, {"data", std::vector<std::uint8_t>(bytes.begin(), bytes.end())}});
    });
    return answered(runs.dump());
}

EMSCRIPTEN_KEEPALIVE int em_exchanges() { return static_cast<int>(current().adapter().exchanges()); }

EMSCRIPTEN_KEEPALIVE const char* em_productName() { return answered(current().adapter().productName()); }

}  // extern "C"
