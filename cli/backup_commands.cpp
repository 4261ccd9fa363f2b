// servoctl backups and restore: the parameter images kept before each Write,
// listed, and written back exactly through the safe Write.
#include "command.h"
#include "device_session.h"
#include "safe_write.h"

#include "backups/backup_store.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>

namespace servoctl {
namespace {

using namespace servoprog;
namespace fs = std::filesystem;

// One set of parsed options for both subcommands: backups reads only json, restore the other
// three.
struct BackupOptions {
    bool json = false;
    std::string backup;
    bool noVerify = false;
    bool otherServo = false;
};

// "2025-01-14 15:30:12 UTC"
std::string timeText(std::chrono::sys_seconds time) {
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    // gmtime_r gives the parts in UTC, matching the " UTC" in the format; the 23 characters of the
    // result fit the 32-byte buffer.
    std::tm parts{};
    ::gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

// Prints the store's entries as one JSON array or as one text line each, and exits 0 either way,
// even when the store is empty.
int backups(const BackupOptions& options) {
    const BackupStore backups;
    const auto entries = backups.list();
    if (options.json) {
        auto out = nlohmann::ordered_json::array();
        for (const auto& entry : entries)
            out.push_back({{"time", timeText(entry.time)},
                           {"servo", entry.servoName},
                           {"family", entry.family},
                           {"firmware", entry.firmware},
                           {"file", entry.file.string()}});
        printJsonLine(std::cout, out);
        return kExitOk;
    }
    // The note goes to standard error, so standard output stays empty for a script that reads it.
    if (entries.empty()) std::cerr << "servoctl: no backups in " << backups.folder().string() << '\n';
    for (const auto& entry : entries)
        std::cout << timeText(entry.time) << "  " << (entry.servoName.empty() ? "-" : entry.servoName) << "  "
                  << entry.firmware << "  " << entry.file.string() << '\n';
    return kExitOk;
}

// A path as given, else a file name in the backup folder.
fs::path namedBackup(const BackupStore& backups, const std::string& named) {
    std::error_code error;
    // A name that exists as given, or that holds a slash, is taken as a path; any other is looked
    // up in the backup folder, so "x.svo" absent from the current folder becomes folder/x.svo. An
    // error while testing counts as not existing.
    if (fs::exists(named, error) || named.find('/') != std::string::npos) return named;
    return backups.folder() / named;
}

// The backup a name or path stands for, with its image; throws
// CommandFailure(kExitBadInput) for a file that is not one of the store's
// backups, and BackupError for one that cannot be read.
std::pair<BackupEntry, ParameterImage> loadBackup(const fs::path& file) {
    // entryOf judges a backup by its file name, so a file named otherwise is refused even when its
    // bytes are a valid image.
    const auto entry = BackupStore::entryOf(file);
    if (!entry)
        throw CommandFailure(kExitBadInput, file.string() +
                                                " is not named as a backup, so its servo is not known; "
                                                "'servoctl write FILE' writes a .svo file");
    return {*entry, BackupStore::image(*entry)};
}

int restore(const GlobalOptions& global, const BackupOptions& options) {
    const BackupStore backups;
    // A named backup is read before the servo is touched, so a missing one
    // changes nothing.
    std::optional<std::pair<BackupEntry, ParameterImage>> chosen;
    // With no name given, an empty store stops here, before a session is opened.
    if (!options.backup.empty())
        chosen = loadBackup(namedBackup(backups, options.backup));
    else if (backups.list().empty())
        throw CommandFailure(kExitBadInput, "no backups in " + backups.folder().string() + " to restore");
    // The servo is read once: its family and image choose the newest backup, and the same session
    // then writes.
    DeviceSession session(global);
    const ReadResult result = session.readServo();
    if (!chosen) {
        // Chosen before the Write, whose own backup becomes the newest.
        const auto newest = backups.newestOf(familyName(result.servo.family), result.image);
        if (!newest)
            throw CommandFailure(kExitBadInput, "no backup of this servo, " + servoName(result.image) + " made " +
                                                    manufactureDate(result.image) + ", in " +
                                                    backups.folder().string() + " to restore");
        chosen = loadBackup(newest->file);
    }
    // Kept as text for the log lines below and for restoreBackup.
    const std::string file = chosen->first.file.string();
    // restoreBackup gets the image, its family and whether another servo may take it; the
    // read-back check runs unless --no-verify was given.
    const KeptBackup kept = restoreBackup(
        session, {chosen->second, chosen->first.family, options.otherServo}, !options.noVerify, file);
    // Held back under --quiet, as the rest of the log is.
    session.log().append("Restored: " + file);
    session.log().append(backupLine(kept));
    return kExitOk;
}

}  // namespace

void addBackupCommands(CLI::App& app, const GlobalOptions& global, int& exitCode) {
    // One shared options object lives on in the callbacks' captures after this function returns;
    // the parse fills it before the chosen callback runs.
    auto options = std::make_shared<BackupOptions>();

    auto* backupsCommand = app.add_subcommand(
        "backups", "List the backups kept before each Write, newest first: time, servo name, firmware, file");
    backupsCommand->add_flag("--json", options->json, "Print one JSON array");
    backupsCommand->footer(
        "Backups live in $XDG_DATA_HOME/servoprog/backups, else ~/.local/share/servoprog/backups;\n"
        "the newest 200 are kept.\n"
        "Example: servoctl backups --json");
    backupsCommand->callback([options, &exitCode] { exitCode = backups(*options); });

    auto* restoreCommand = app.add_subcommand(
        "restore",
        "Write a backup's bytes back to the servo exactly, the newest backup of this servo when none is named");
    // Optional: left empty, restore takes the newest backup of the servo on the adapter.
    restoreCommand->add_option("BACKUP", options->backup,
                               "A backup's file, by path or by its name in the backup folder");
    restoreCommand->add_flag("--other-servo", options->otherServo,
                             "Restore a backup made of another servo of the same family (another name or "
                             "manufacture date)");
    restoreCommand->add_flag("--no-verify", options->noVerify,
                             "Do not read the parameters back after writing to compare them with what was sent");
    restoreCommand->footer(
        "Without BACKUP, the newest backup of the servo on the adapter is taken: the same family, name\n"
        "and manufacture date. A backup of another servo is refused unless --other-servo is given; one\n"
        "of another family always is. What the servo holds is kept as a backup first, and read back\n"
        "after: the servo then holds the backup's 95 bytes exactly.\n"
        "Example: servoctl restore");
    // global is captured by reference, so it must outlive the parse, as command.h requires.
    restoreCommand->callback([&global, options, &exitCode] { exitCode = restore(global, *options); });
}

}  // namespace servoctl
