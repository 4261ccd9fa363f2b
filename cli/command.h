// servoctl's command registry and the options every command can see.
//
// Each command group lives in its own file and registers itself with a
// `CommandRegistration` object at namespace scope, so adding a command never
// touches main.cpp. A command's callback returns the process exit code.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace servoctl {

// Documented exit codes of servoctl.
enum ExitCode : int {
    kExitOk = 0,
    kExitDeviceFailure = 1,  // the adapter or servo failed or refused
    kExitUsage = 2,          // the command line is wrong
    kExitBadInput = 3,       // an input file is missing, unreadable or malformed
};

// Options given before (or after) the command name.
struct GlobalOptions {
    // Set when --emulate was given; holds the state file, empty for an
    // in-memory virtual servo.
    std::optional<std::string> emulate;
    std::string device;  // --device PATH: which real adapter, empty for the first
    bool trace = false;  // --trace: every report on standard error
};

// Thrown by a command to stop with a message on standard error and an exit code.
class CommandFailure : public std::runtime_error {
public:
    CommandFailure(ExitCode code, const std::string& message)
        : std::runtime_error(message), code_(code) {}
    ExitCode code() const { return code_; }

private:
    ExitCode code_;
};

// Adds one group of subcommands to `app`. The registrar stores into `exitCode`
// whatever the chosen command's callback returns.
using Registrar = std::function<void(CLI::App& app, const GlobalOptions& global, int& exitCode)>;

struct CommandRegistration {
    explicit CommandRegistration(Registrar registrar);
};

// Runs every registrar, in the order their files were linked.
void registerAllCommands(CLI::App& app, const GlobalOptions& global, int& exitCode);

}  // namespace servoctl
