// Bytes as the virtual servo's state file, through the loaders the emulator
// starts with: the file as JSON, the servo's section and the bootloader's.
// Loading only: nothing is written back to the file.
//
// Input: the state file.
#include "fuzz_support.h"

#include "emulator/state_file.h"
#include "emulator/virtual_bootloader.h"
#include "emulator/virtual_servo.h"

#include <optional>
#include <string>

using namespace servoprog;
using servoprog::fuzzing::PrivateDir;
using servoprog::fuzzing::Require;

namespace {

constexpr std::size_t kFlashSize = 0x10000;

bool Same(const VirtualServoState& a, const VirtualServoState& b) {
    return a.productName == b.productName && a.servoPresent == b.servoPresent && a.identity == b.identity &&
           a.memory == b.memory;
}

bool Same(const VirtualBootloaderState& a, const VirtualBootloaderState& b) {
    return a.marker == b.marker && a.version == b.version && a.bootId == b.bootId && a.flash == b.flash;
}

// Every run the loader accepted lies inside the 64 KiB flash, as its error
// message promises.
void CheckFlashRuns(const nlohmann::json& document) {
    if (!document.is_object() || !document.contains("bootloader")) return;
    const nlohmann::json& section = document["bootloader"];
    if (!section.contains("flash")) return;
    for (const nlohmann::json& run : section["flash"]) {
        const std::uint64_t address = run["address"].get<std::uint64_t>();
        const std::size_t digits = run["data"].get<std::string>().size();
        Require(address < kFlashSize && digits / 2 <= kFlashSize - address,
                "an accepted flash run lies inside 64 KiB");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = PrivateDir::get().write("state.json", {data, size}).string();
    nlohmann::json document;
    VirtualServoState servo;
    VirtualBootloaderState bootloader;
    try {
        document = readStateFile(file);
        servo = stateFromJson(document, file);
        bootloader = bootloaderFromJson(document, file);
    } catch (const StateFileError& error) {
        Require(std::string(error.what()).find(file) != std::string::npos, "a state file error names the file");
        return 0;
    }
    CheckFlashRuns(document);
    Require(bootloader.version.size() == 3, "an accepted version has 3 characters");

    // What was loaded is what the emulator would write back, and loads again
    // the same.
    nlohmann::json again = document;
    stateToJson(servo, again);
    bootloaderToJson(bootloader, again);
    Require(Same(stateFromJson(again, file), servo), "the servo's section loads again the same");
    Require(Same(bootloaderFromJson(again, file), bootloader), "the bootloader's section loads again the same");

    // The loaded state drives a virtual servo and bootloader.
    VirtualServo virtualServo(servo);
    VirtualBootloader virtualBootloader(1);
    virtualBootloader.setState(bootloader);
    Report identify{};
    identify[CommandReport::kReportId] = kCommandReportId;
    identify[CommandReport::kCommand] = CMD_IDENTIFY;
    const std::optional<Report> identity = virtualServo.answer(identify);
    Require(identity.has_value(), "the loaded servo answers an identity query");
    Report hello{};
    hello[CommandReport::kReportId] = kCommandReportId;
    hello[CommandReport::kCommand] = CMD_BOOT_HELLO;
    hello[CommandReport::kBootLength] = 4;
    for (std::uint8_t i = 0; i < 4; ++i) hello[CommandReport::kBootPayload + i] = i + 1;
    const std::optional<Report> greeting = virtualBootloader.answer(hello);
    Require(greeting && (*greeting)[ReplyReport::kData] == static_cast<std::uint8_t>(bootloader.marker),
            "the loaded bootloader greets with its marker");
    return 0;
}
