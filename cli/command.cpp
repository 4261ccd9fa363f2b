#include "command.h"

namespace servoctl {

void addCommands(CLI::App& app, const GlobalOptions& global, int& exitCode) {
    addDeviceCommands(app, global, exitCode);
    addPackageCommands(app, global, exitCode);
    addSvoCommands(app, global, exitCode);
    addUpdateCommands(app, global, exitCode);
    addBackupCommands(app, global, exitCode);
    addDiffCommand(app, global, exitCode);
}

}  // namespace servoctl
