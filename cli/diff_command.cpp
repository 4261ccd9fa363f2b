// servoctl diff: what differs between two .svo files, or a file and the
// servo, in the editor's terms first, then the bytes no setting explains.
#include "command.h"
#include "device_session.h"
#include "safe_write.h"

#include "files/svo_file.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>

namespace servoctl {
namespace {

using namespace servoprog;

constexpr const char* kServo = "servo";

struct DiffOptions {
    std::string a;
    std::string b = kServo;
    std::string family;  // "a", "b", or empty for the default
    bool json = false;
};

int diff(const GlobalOptions& global, const DiffOptions& options) {
    // Files first: a missing one is reported before the servo is touched.
    std::optional<ParameterImage> a;
    std::optional<ParameterImage> b;
    if (options.a != kServo) a = loadSvo(options.a);
    if (options.b != kServo) b = loadSvo(options.b);
    ServoFamily family = options.family == "b" ? ServoFamily::FamilyB : ServoFamily::FamilyA;
    std::optional<DeviceSession> session;
    if (!a || !b) {
        session.emplace(global);
        const ReadResult result = session->readServo();
        // The 95 bytes the servo holds, read without a log line.
        const std::optional<ParameterImage> servo = session->programmer().readImage();
        if (!servo) session->fail("reading the servo's parameters back");
        if (!a) a = servo;
        if (!b) b = servo;
        if (options.family.empty()) family = result.servo.family;
    }
    const ImageDiff differences = compareImages(family, *a, *b);
    if (options.json) {
        nlohmann::ordered_json out;
        out["equal"] = differences.empty();
        out["settings"] = nlohmann::ordered_json::array();
        for (const auto& s : differences.settings)
            // Each value's text is a JSON value (valueText, params/setting_registry.h):
            // numbers and switches go out as such, not as strings.
            out["settings"].push_back({{"name", s.name},
                                       {"a", nlohmann::ordered_json::parse(s.valueA)},
                                       {"b", nlohmann::ordered_json::parse(s.valueB)},
                                       {"unit", s.unit}});
        out["bytes"] = nlohmann::ordered_json::array();
        for (const auto& d : differences.bytes)
            out["bytes"].push_back({{"offset", d.offset}, {"a", d.a}, {"b", d.b}});
        printJsonLine(std::cout, out);
    } else {
        printDiff(std::cout, differences);
    }
    return differences.empty() ? kExitOk : kExitDiffers;
}

}  // namespace

void addDiffCommand(CLI::App& app, const GlobalOptions& global, int& exitCode) {
    auto options = std::make_shared<DiffOptions>();
    auto* command = app.add_subcommand(
        "diff", "Show what differs between A and B: settings (name: A -> B unit), then bytes outside them");
    command->add_option("A", options->a, "A .svo file, or 'servo'")->required();
    command->add_option("B", options->b, "A .svo file, or 'servo' (the default)");
    command->add_option("--family", options->family,
                        "Whose settings to compare files as: a or b (default: the servo's when one side is the "
                        "servo, else a)")
        ->check(CLI::IsMember({"a", "b"}));
    command->add_flag("--json", options->json, "Print one JSON object: equal, settings, bytes");
    command->footer(
        "Exit status 0 when A and B are equal byte for byte, 4 when they differ.\n"
        "Example: servoctl diff saved.svo\n"
        "Example: servoctl diff old.svo new.svo --family b --json");
    command->callback([&global, options, &exitCode] { exitCode = diff(global, *options); });
}

}  // namespace servoctl
