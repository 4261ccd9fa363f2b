// What every command that reads or makes firmware packages shares: the
// "package" command group and the --package-key option.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace servoctl {

// The "package" group, made by whichever command file registers first.
CLI::App* packageGroup(CLI::App& app);

// --package-key HEX into `keyHex`, refused at parse time with the package-key
// parser's reason unless it is 32, 48 or 64 hexadecimal digits; left empty
// when not given.
void addPackageKeyOption(CLI::App& command, std::string& keyHex);

// The key `keyHex` names (already vetted by the option), or the firmware
// package key when it is empty.
std::vector<std::uint8_t> packageKeyFrom(const std::string& keyHex);

}  // namespace servoctl
