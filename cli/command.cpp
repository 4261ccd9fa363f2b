#include "command.h"

#include <filesystem>

namespace servoctl {

void refuseToReplace(const std::string& file, bool force) {
    std::error_code error;
    if (!force && std::filesystem::exists(file, error))
        throw CommandFailure(kExitUsage, file + " already exists; add --force to replace it");
}

void addCommands(CLI::App& app, const GlobalOptions& global, int& exitCode) {
    addDeviceCommands(app, global, exitCode);
    addPackageCommands(app, global, exitCode);
    addSvoCommands(app, global, exitCode);
    addUpdateCommands(app, global, exitCode);
}

}  // namespace servoctl
