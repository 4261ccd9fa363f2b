/*
 * Creates the shared "package" command group on first use, and registers a --package-key option.
 * That option's parse-time check runs the package-key parser and turns its exception into the
 * error string the command-line library reports. packageKeyFrom later turns the stored hex into
 * key bytes, or returns the built-in key when the option was not given.
 */
#include "package_options.h"

#include "cipher/package_key.h"

namespace servoctl {

CLI::App* packageGroup(CLI::App& app) {
    // Returns the first existing "package" subcommand. require_subcommand(1) is applied only when
    // the group is created here.
    for (CLI::App* sub : app.get_subcommands([](CLI::App* s) { return s->get_name() == "package"; })) return sub;
    auto* group = app.add_subcommand("package", "Make and read firmware packages (*.sfw)");
    group->require_subcommand(1);
    return group;
}

void addPackageKeyOption(CLI::App& command, std::string& keyHex) {
    command
        .add_option("--package-key", keyHex,
                    "AES key as 32, 48 or 64 hexadecimal digits (16, 24 or 32 bytes); "
                    "default: the firmware package key")
        ->type_name("HEX")
        ->check([](const std::string& hex) {
            try {
                cipher::parsePackageKey(hex);
                // An empty string tells the validator that the value is accepted.
                return std::string();
            } catch (const cipher::PackageKeyError& e) {
                return std::string(e.what());
            }
        });
}

std::vector<std::uint8_t> packageKeyFrom(const std::string& keyHex) {
    if (keyHex.empty()) return {cipher::kFirmwarePackageKey.begin(), cipher::kFirmwarePackageKey.end()};
    return cipher::parsePackageKey(keyHex);
}

}  // namespace servoctl
