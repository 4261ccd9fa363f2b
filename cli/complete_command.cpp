// servoctl complete: what the bash completion offers that only servoctl
// knows, the values a setting takes and the backups kept. Left out of the
// help: people do not type it.
#include "command.h"
#include "editor_io.h"

#include "backups/backup_store.h"

#include <iostream>
#include <memory>

namespace servoctl {
namespace {

struct CompleteOptions {
    std::string setting;
    bool backups = false;
};

int complete(const CompleteOptions& options) {
    if (!options.setting.empty())
        for (const std::string& word : settingValueWords(options.setting)) std::cout << word << '\n';
    if (options.backups) {
        // No folder, no backups: nothing to offer, and nothing to complain of.
        try {
            for (const auto& entry : servoprog::BackupStore().list())
                std::cout << entry.file.filename().string() << '\n';
        } catch (const servoprog::BackupError&) {
        }
    }
    return kExitOk;
}

}  // namespace

void addCompleteCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<CompleteOptions>();
    auto* command = app.add_subcommand("complete", "Words for the bash completion, one a line");
    command->group("");
    command->add_option("--values-of", options->setting, "The values the setting NAME takes");
    command->add_flag("--backups", options->backups, "The backups' file names, newest first");
    command->callback([options, &exitCode] { exitCode = complete(*options); });
}

}  // namespace servoctl
