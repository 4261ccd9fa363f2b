/*
 * Small helpers that servoctl's commands share: the help layout of optional values, the exit code
 * of a core error, the replace check, one-line JSON, and the registration of every command group.
 */
#include "command.h"

#include <filesystem>
#include <ostream>

namespace servoctl {

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
    // An option taking zero or one value of a real type, such as --emulate, is shown as [=TYPE]; a
    // plain flag has type size 0 and keeps CLI11's own layout.
    if (option->get_expected_min() == 0 && option->get_expected_max() == 1 && option->get_type_size() != 0)
        return "[=" + option->get_type_name() + "]";
    return CLI::Formatter::make_option_opts(option);
}

ExitCode exitCodeFor(servoprog::ErrorKind kind) {
    return kind == servoprog::ErrorKind::Device ? kExitDeviceFailure : kExitBadInput;
}

void refuseToReplace(const std::string& file, bool force) {
    std::error_code error;
    // An error while testing counts as no file, so the command goes on.
    if (!force && std::filesystem::exists(file, error))
        throw CommandFailure(kExitUsage, file + " already exists; add --force to replace it");
}

void printJsonLine(std::ostream& out, const nlohmann::ordered_json& value) {
    out << value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

void addCommands(CLI::App& app, const GlobalOptions& global, int& exitCode) {
    addDeviceCommands(app, global, exitCode);
    addPackageCommands(app, global, exitCode);
    addSvoCommands(app, global, exitCode);
    addUpdateCommands(app, global, exitCode);
    addBackupCommands(app, global, exitCode);
    addDiffCommand(app, global, exitCode);
    addCompleteCommand(app, exitCode);
}

}  // namespace servoctl
