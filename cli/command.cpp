#include "command.h"

#include <vector>

namespace servoctl {
namespace {

std::vector<Registrar>& registry() {
    static std::vector<Registrar> registrars;
    return registrars;
}

}  // namespace

CommandRegistration::CommandRegistration(Registrar registrar) {
    registry().push_back(std::move(registrar));
}

void registerAllCommands(CLI::App& app, const GlobalOptions& global, int& exitCode) {
    for (const auto& registrar : registry()) registrar(app, global, exitCode);
}

}  // namespace servoctl
