// servoctl list, info, read, save and write: the window's Read, Write, Open
// and Save on a terminal, over a real or the virtual adapter.
#include "command.h"
#include "device_session.h"
#include "editor_io.h"
#include "safe_write.h"

#include "base/printable.h"
#include "device/timeouts.h"
#include "files/svo_file.h"

#include <nlohmann/json.hpp>

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <thread>

namespace servoctl {
namespace {

using namespace servoprog;

// One set of parsed options shared by every device command; each reads only the fields it needs.
struct DeviceOptions {
    bool json = false;
    bool force = false;
    std::string file;
    std::vector<std::string> settings;
    bool noVerify = false;
    bool each = false;
    unsigned count = 0;  // with --each: how many servos; 0 until Ctrl-C
};

// Lists every device the controller finds that carries the adapter's vendor and product ids, and
// exits 0 even when none is found.
int list(const GlobalOptions& global) {
    DeviceSession session(global);
    session.controller().start();
    int found = 0;
    for (const auto& device : session.controller().devices()) {
        if (device->vendorId() != kAdapterVendorId || device->productId() != kAdapterProductId) continue;
        ++found;
        std::cout << device->path() << "  \"" << escapeUnprintable(device->productName()) << "\"";
        // The permission test is skipped for the virtual adapter, whose path is no device node; a
        // real one that cannot be opened for reading and writing gets a hint.
        if (!session.emulated() && ::access(device->path().c_str(), R_OK | W_OK) != 0)
            std::cout << "  (" << permissionHint(device->path()) << ")";
        std::cout << '\n';
    }
    // The note goes to standard error, so standard output lists only adapters.
    if (found == 0) std::cerr << "servoctl: no adapter found (USB 0471:13AA)\n";
    return kExitOk;
}

int info(const GlobalOptions& global, const DeviceOptions& options) {
    DeviceSession session(global);
    const ReadResult result = session.readServo();
    const ServoInfo& servo = result.servo;
    // The adapter is the one the session claimed for the read above.
    const HidDevice& adapter = *session.programmer().state().ClaimedDevice;
    nlohmann::ordered_json out;
    out["adapter"] = adapter.productName();
    out["path"] = adapter.path();
    out["family"] = familyName(servo.family);
    out["firmware"] = servo.firmware;
    // JSON escapes what it must itself: the name's own characters.
    if (servo.name) out["name"] = servoNameCharacters(result.image);
    if (servo.date) out["manufacture"] = *servo.date;
    if (options.json) {
        printJsonLine(std::cout, out);
    } else {
        // The text form prints only the lines that infoLines fills, so an absent name or date
        // leaves no empty line.
        const InfoLines lines = infoLines(servo);
        std::cout << "Adapter: " << escapeUnprintable(adapter.productName()) << " (" << adapter.path() << ")\n"
                  << "Family: " << familyName(servo.family) << '\n';
        for (const auto* line : {&lines.firmware, &lines.name, &lines.manufacture})
            if (*line) std::cout << **line << '\n';
    }
    return kExitOk;
}

int readCommand(const GlobalOptions& global, const DeviceOptions& options) {
    DeviceSession session(global);
    const ServoInfo servo = session.readServo().servo;
    auto& p = session.programmer();
    // Families A and B each have their own setting page; every other family, C included, gets a
    // fixed note instead.
    switch (servo.family) {
    case ServoFamily::FamilyA:
    case ServoFamily::FamilyB: {
        const SettingPage page = servo.family == ServoFamily::FamilyA ? SettingPage::FamilyA : SettingPage::FamilyB;
        options.json ? printSettingsJson(std::cout, p.settings(), page) : printSettings(std::cout, p.settings(), page);
        break;
    }
    default:
        if (options.json)
            std::cout << R"({"family":"C"})" << '\n';
        else
            std::cout << "Family C: its parameters are not interpreted\n";
    }
    return kExitOk;
}

// The whole image as read, identity and name bytes included, so a diff of
// the file against the same servo is equal. (The window's Save merges the
// editor into the shared image instead, as it always has.)
int save(const GlobalOptions& global, const DeviceOptions& options) {
    // The suffix is added before the existence test, so "my-servo" is checked as my-servo.svo, and
    // all of this happens before the device is opened.
    const std::string file = withSvoSuffix(options.file);
    refuseToReplace(file, options.force);
    DeviceSession session(global);
    const ReadResult result = session.readServo();
    saveSvo(file, result.image);
    return kExitOk;
}

int write(const GlobalOptions& global, const DeviceOptions& options) {
    // A mistyped setting or a file that cannot be read stops the Write
    // before the device is touched.
    checkSettings(options.settings);
    // Loaded only to prove the file readable before the device is touched; the result is not kept,
    // and safeWrite is handed the path.
    if (!options.file.empty()) loadSvo(options.file);
    DeviceSession session(global);
    const ServoInfo servo = session.readServo().servo;
    session.log().append(backupLine(safeWrite(session, servo, {options.file, options.settings, !options.noVerify})));
    return kExitOk;
}

// Set only by the SIGINT handler and read by the batch loops; volatile sig_atomic_t is the type a
// signal handler may set.
volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int) { interrupted = 1; }

// Polls as the window does, at its pace, until the servo is there (or gone),
// or Ctrl-C. Each poll asks the virtual servo's state file anew; an adapter
// unplugged and plugged back meanwhile is claimed again.
bool waitForServo(DeviceSession& session, bool present) {
    // Each tick handles pending device events, then polls once; arrival, unread arrival and
    // presence count as there, absence and removal as gone, and any other outcome keeps polling.
    // Returns false only when Ctrl-C ended the wait.
    while (!interrupted) {
        session.controller().processPendingEvents();
        const PollOutcome outcome = session.programmer().pollTick();
        const bool there = outcome == PollOutcome::Arrived || outcome == PollOutcome::ArrivedUnread ||
                           outcome == PollOutcome::Present;
        const bool gone = outcome == PollOutcome::Absent || outcome == PollOutcome::Removed;
        if (present ? there : gone) return true;
        // Sleeping kPollInterval between ticks keeps the window's polling pace.
        std::this_thread::sleep_for(kPollInterval);
    }
    return false;
}

// One servo of a batch: its line's name, firmware and result.
std::string writeOne(DeviceSession& session, const DeviceOptions& options, std::string& name,
                     std::string& firmware) {
    // Name and firmware are filled before the try, so even a failed servo's line names it, with
    // "-" for a missing one.
    const ReadResult result = session.programmer().read();
    firmware = result.servo.firmware.empty() ? "-" : result.servo.firmware;
    name = result.servo.name.value_or("-");
    try {
        // A read that did not finish fails inside the try, so it ends this servo alone as a failed
        // Write does.
        if (result.outcome != ReadOutcome::Done) session.fail("reading the servo");
        session.log().append(
            backupLine(safeWrite(session, result.servo, {options.file, options.settings, !options.noVerify})));
        return "written";
    } catch (const CommandFailure& e) {
        std::cerr << "servoctl: " << e.what() << '\n';
        const std::string message = e.what();
        // The whole message went to standard error above; the result line keeps only its first
        // line, so each servo stays on one line of output.
        return "failed: " + message.substr(0, message.find('\n'));
    }
}

// Writes servos one after another until --count is reached or Ctrl-C, then prints a summary; a
// failed servo does not stop the batch.
int writeEach(const GlobalOptions& global, const DeviceOptions& options) {
    // A file that cannot be read or a mistyped setting stops the batch
    // before any servo.
    checkSettings(options.settings);
    if (!options.file.empty()) loadSvo(options.file);
    DeviceSession session(global);
    session.connect();
    struct sigaction action {};
    // The handler only sets the flag, so Ctrl-C no longer kills the process: the loop ends and the
    // summary is still printed.
    action.sa_handler = onInterrupt;
    ::sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ::sigaction(SIGINT, &action, &previous);
    unsigned written = 0;
    unsigned failed = 0;
    // A count of 0 means no limit; with --count 3 the numbers run 1, 2, 3, and the third breaks
    // out below without waiting for an unplug.
    for (unsigned number = 1; options.count == 0 || number <= options.count; ++number) {
        // Held back under --quiet, as the log is.
        session.log().append("Waiting for servo " + std::to_string(number) + "...");
        if (!waitForServo(session, true)) break;
        std::string name;
        std::string firmware;
        const std::string result = writeOne(session, options, name, firmware);
        // Every result other than "written" counts as a failure.
        ++(result == "written" ? written : failed);
        // endl flushes, so each line shows as soon as its servo is done, even when output goes to
        // a pipe.
        std::cout << number << "  " << name << "  " << firmware << "  " << result << std::endl;
        if (number == options.count) break;
        session.log().append("Unplug servo " + std::to_string(number) + ".");
        if (!waitForServo(session, false)) break;
    }
    ::sigaction(SIGINT, &previous, nullptr);
    std::cout << "Written: " << written << ", failed: " << failed << std::endl;
    // A batch cut short by Ctrl-C did not do what it was asked.
    return failed > 0 || interrupted ? kExitDeviceFailure : kExitOk;
}

}  // namespace

// One shared options object serves all five commands; only the chosen command's callback reads it.
void addDeviceCommands(CLI::App& app, const GlobalOptions& global, int& exitCode) {
    auto options = std::make_shared<DeviceOptions>();

    auto* listCommand = app.add_subcommand("list", "List the adapters found (USB 0471:13AA)");
    listCommand->footer("Example: servoctl list");
    listCommand->callback([&global, &exitCode] { exitCode = list(global); });

    auto* infoCommand =
        app.add_subcommand("info", "Identify the servo: family, firmware, and for family A its name and date");
    infoCommand->add_flag("--json", options->json, "Print one JSON object");
    infoCommand->footer("Example: servoctl --emulate info --json");
    infoCommand->callback([&global, options, &exitCode] { exitCode = info(global, *options); });

    auto* readCommandApp =
        app.add_subcommand("read", "Read the servo's parameters and print them as the editor shows them");
    readCommandApp->add_flag("--json", options->json, "Print one JSON object with the settings' names and values");
    readCommandApp->footer("Example: servoctl --device /dev/hidraw3 read --json");
    readCommandApp->callback([&global, options, &exitCode] { exitCode = readCommand(global, *options); });

    auto* saveCommand =
        app.add_subcommand("save", "Read the servo, then save the whole parameter image it holds into a .svo file");
    saveCommand->add_option("FILE", options->file, "The .svo file to write; '.svo' is added to a name without a suffix")
        ->required();
    saveCommand->add_flag("--force", options->force, "Replace the file if it exists");
    saveCommand->footer("Example: servoctl save my-servo.svo");
    saveCommand->callback([&global, options, &exitCode] { exitCode = save(global, *options); });

    auto* writeCommand = app.add_subcommand(
        "write",
        "Read the servo, open FILE into the editor if given, apply the settings in order, then write the servo");
    writeCommand->add_option("FILE", options->file, "A .svo file to open first (95 bytes)");
    writeCommand->add_option("--set", options->settings,
                             "NAME=VALUE, applied in the order given. Family A: " + settingNames(SettingPage::FamilyA) +
                                 ". Family B: " + settingNames(SettingPage::FamilyB))
        ->allow_extra_args(false);
    writeCommand->add_flag("--no-verify", options->noVerify,
                           "Do not read the parameters back after writing to compare them with what was sent");
    writeCommand->footer(
        "Before writing, the servo's parameters are kept as a backup (see 'servoctl backups'); after it,\n"
        "they are read back and compared with what was sent.\n"
        "Example: servoctl --emulate=servo.json write --set angle=120 --set inversion=true\n"
        "Example: servoctl write model.svo --each --count 10");
    auto* each = writeCommand->add_flag(
        "--each", options->each,
        "Write every servo plugged in, one after the other: wait for a servo, write it, wait for it to be "
        "unplugged; one line each (number, name, firmware, result), then a summary");
    // --count is refused without --each and must be positive, so 0 means only that it was not
    // given.
    writeCommand->add_option("--count", options->count, "With --each: stop after N servos (default: at Ctrl-C)")
        ->needs(each)
        ->check(CLI::PositiveNumber);
    writeCommand->callback([&global, options, &exitCode] {
        // --each switches the same options to the batch, which waits for servo after servo.
        exitCode = options->each ? writeEach(global, *options) : write(global, *options);
    });
}

}  // namespace servoctl
