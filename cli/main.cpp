// servoctl: the servo programmer on the command line, over the same core as
// the window.
#include "cli/command.h"
#include "base/printable.h"
#include "base/error.h"

#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    using namespace servoctl;
    CLI::App app{"servoctl - read, edit and write programmable servos and update their firmware"};
    app.formatter(std::make_shared<HelpFormatter>());
    app.require_subcommand(1);
    app.fallthrough();
    app.footer(
        "Examples:\n"
        "  servoctl --emulate read\n"
        "  servoctl info --json\n"
        "  servoctl write --set angle=120\n"
        "Run 'servoctl COMMAND --help' for a command's options.\n"
        "Exit status: 0 success, 1 the adapter or servo failed or refused,\n"
        "2 the command line is wrong, 3 an input file is missing, unreadable or malformed,\n"
        "4 diff found differences.");

    GlobalOptions global;
    app.add_option("--emulate", global.emulate,
                   "Use the virtual adapter and servo; with =FILE its state lives in FILE")
        ->expected(0, 1)
        ->type_name("FILE")
        ->default_str("");
    app.add_option("--device", global.device, "hidraw path of the adapter to use when several are plugged in");
    app.add_flag("--trace", global.trace, "Write every report sent and received to standard error");
    app.set_version_flag("--version", std::string("servoctl ") + SERVOPROG_VERSION,
                         "Print the version and stop");
    app.add_flag("--quiet", global.quiet,
                 "Print only results and errors: the window's log lines and the progress show only when a "
                 "command fails");

    int exitCode = kExitOk;
    addCommands(app, global, exitCode);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // A mistyped command word is named, so the user sees which one.
        CLI::App* command = &app;
        for (auto chosen = command->get_subcommands(); !chosen.empty(); chosen = command->get_subcommands())
            command = chosen.front();
        std::vector<std::string> left = command->remaining();
        if (left.empty()) left = app.remaining();
        if (!left.empty() && command->get_require_subcommand_min() > 0) {
            const std::string within = command == &app ? "servoctl" : "servoctl " + command->get_name();
            std::cerr << "servoctl: '" << servoprog::escapeUnprintable(left.front()) << "' is not a command of "
                      << within << "; run '" << within << " --help' for the commands\n";
            return kExitUsage;
        }
        app.exit(e);
        return kExitUsage;
    } catch (const CommandFailure& e) {
        std::cerr << "servoctl: " << e.what() << '\n';
        return e.code();
    } catch (const servoprog::Error& e) {
        // A core error no command put into words of its own: the virtual
        // servo's file refusing a change (read-only, say; the servo was left
        // as the file holds it), a file, a package, or the adapter.
        std::cerr << "servoctl: " << e.what() << '\n';
        return exitCodeFor(e.kind());
    }
    // The results were lost when standard output could not take them (a full
    // disk under a redirection): a script must not read that as a success.
    if ((exitCode == kExitOk || exitCode == kExitDiffers) && !std::cout.flush()) {
        std::cerr << "servoctl: Cannot write to standard output\n";
        return kExitBadInput;
    }
    return exitCode;
}
