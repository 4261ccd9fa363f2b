// servoctl's commands and the options every command can see.
//
// Each command group lives in its own file and adds its subcommands through
// one function; addCommands calls them in the order --help lists them. A
// command's callback stores the process exit code.
#pragma once

#include "base/error.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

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
    kExitDiffers = 4,        // diff: the two sides differ
};

// Options given before (or after) the command name.
struct GlobalOptions {
    // Set when --emulate was given; holds the state file, empty for an
    // in-memory virtual servo.
    std::optional<std::string> emulate;
    std::string device;  // --device PATH: which real adapter, empty for the first
    bool trace = false;  // --trace: every report on standard error
    // --quiet: the window's log is held back and shown only when the command
    // fails, so a script sees results and errors alone.
    bool quiet = false;
};

// The exit code of a core error: the adapter's is a device failure, every
// other kind is bad input.
ExitCode exitCodeFor(servoprog::ErrorKind kind);

// Thrown by a command to stop with a message on standard error and an exit code.
class CommandFailure : public std::runtime_error {
public:
    CommandFailure(ExitCode code, const std::string& message)
        : std::runtime_error(message), code_(code) {}
    ExitCode code() const { return code_; }

private:
    ExitCode code_;
};

// Help that writes an option whose value may be left out as
// --emulate[=FILE], the way it must be typed: a value after a blank would be
// read as the next word of the command line.
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_option_opts(const CLI::Option* option) const override;
};

// Throws CommandFailure(kExitUsage) when `file` exists and `force` is not
// set: replacing a user's file takes asking for it.
void refuseToReplace(const std::string& file, bool force);

// Writes `value` as one line of JSON. Text that is not UTF-8 (a folder name
// in another encoding, a byte of a damaged package) cannot be JSON: such
// bytes are shown as U+FFFD rather than ending the program.
void printJsonLine(std::ostream& out, const nlohmann::ordered_json& value);

// Each adds one group of subcommands to `app`; the chosen command's callback
// stores its exit code into `exitCode`. `global` and `exitCode` must outlive
// the parse.
void addDeviceCommands(CLI::App& app, const GlobalOptions& global, int& exitCode);   // list info read save write
void addPackageCommands(CLI::App& app, const GlobalOptions& global, int& exitCode);  // package encrypt, decrypt
void addSvoCommands(CLI::App& app, const GlobalOptions& global, int& exitCode);      // svo show, set, new
void addUpdateCommands(CLI::App& app, const GlobalOptions& global, int& exitCode);   // update, package check, flash-export
void addBackupCommands(CLI::App& app, const GlobalOptions& global, int& exitCode);   // backups, restore
void addDiffCommand(CLI::App& app, const GlobalOptions& global, int& exitCode);      // diff
void addCompleteCommand(CLI::App& app, int& exitCode);                               // complete (hidden)

// All of them, in that order.
void addCommands(CLI::App& app, const GlobalOptions& global, int& exitCode);

}  // namespace servoctl
