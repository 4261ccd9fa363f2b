// servoctl update, package check and flash-export: the window's firmware
// update on a terminal, the checks it makes on a package without a device,
// and what the virtual servo's bootloader has programmed.
#include "command.h"
#include "device_session.h"
#include "output.h"
#include "package_options.h"
#include "signals_held.h"

#include "emulator/virtual_bootloader.h"
#include "firmware/firmware_update.h"
#include "firmware/hex_pair.h"
#include "firmware/package_check.h"
#include "firmware/package_loader.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>
#include <memory>

namespace servoctl {
namespace {

using namespace servoprog;

// One instance is shared by update, package check and flash-export, so each field is read only by
// the commands that set it.
struct UpdateArgs {
    std::string package;
    std::string keyHex;
    std::string bootId;
    std::string output;
    bool json = false;
};

// The package checked on the command line, and the progress as the
// terminal's bar: it ends full when all is sent, where the failure's lines
// follow it otherwise.
class TerminalUpdateHost : public UpdateHost, public ProgressPort {
public:
    // Serves the listing checked on the command line as the chosen package, so the update never
    // asks for one.
    TerminalUpdateHost(TerminalLog& log, CheckedListing listing) : log_(log), listing_(std::move(listing)) {}

    std::optional<PackageChoice> choosePackage() override { return listing_; }
    void progress(const UpdateProgress& event) override {
        // Failed events do not move the bar, so the bar ends where the failure left it and the
        // failure's lines follow it.
        if (event.phase != UpdateProgress::Phase::Failed) log_.showProgress(event.percent);
    }

private:
    TerminalLog& log_;
    CheckedListing listing_;
};

// The package's records, read and checked as the update does before it sends
// anything; a package that would be refused is bad input.
CheckedListing soundPackage(const UpdateArgs& args) {
    // readPackage decrypts and checks the package with the resolved key. A PackageFault leaves the
    // listing unusable, and the fault's text becomes the message.
    ListingCheck checked = readPackage(args.package, packageKeyFrom(args.keyHex));
    if (const auto* fault = std::get_if<PackageFault>(&checked))
        throw CommandFailure(kExitBadInput, args.package + ": " + fault->what());
    // The checked listing is moved out of the variant rather than copied.
    return std::move(std::get<CheckedListing>(checked));
}

int update(const GlobalOptions& global, const UpdateArgs& args) {
    // The package is checked completely before any connection is made, so a bad package never
    // touches the adapter.
    CheckedListing listing = soundPackage(args);

    DeviceSession session(global);
    session.connect();
    // The read has to finish with Done so that the servo is identified before the update starts.
    if (session.programmer().read().outcome != ReadOutcome::Done) session.fail("identifying the servo");
    TerminalUpdateHost host(session.log(), std::move(listing));
    // The same host object serves as both the UpdateHost and the ProgressPort. The key is resolved
    // again from the same hex, so it matches the one the package was checked with.
    FirmwareUpdate updater(session.programmer().updateLink(), session.log(), session.pollTimer(), host, host,
                           packageKeyFrom(args.keyHex));
    // Cut off after its erase, the servo would be left without working
    // firmware: Ctrl-C and SIGTERM take effect once the update has ended.
    SignalsHeld held;
    held.hold();
    const UpdateResult result = updater.run();
    held.release();
    // Flushing stderr gets the progress and log lines out before a failure message or the exit.
    std::cerr.flush();
    switch (result.outcome) {
    case UpdateOutcome::Done: return kExitOk;
    case UpdateOutcome::BadPackage:
    // A bad package or one made for another servo counts as bad input, with exit code 3. Every
    // other outcome goes to session.fail.
    case UpdateOutcome::WrongServo: throw CommandFailure(kExitBadInput, result.fault->what());
    default: session.fail("the update");
    }
}

std::optional<BootId> parseBootId(const std::string& text) {
    // An empty string means --boot-id was not given, so the check adds no bootloader requirement.
    if (text.empty()) return std::nullopt;
    return BootId{hexPair(text, 1), hexPair(text, 3)};
}

struct ListingSummary {
    std::size_t eraseLines = 0;
    std::size_t records = 0;
    std::size_t dataBytes = 0;
};

// A line can carry both an erase and a data record, and then counts in both tallies. dataBytes
// adds each record's count. For example, two records of 16 and 8 bytes give records 2 and
// dataBytes 24.
ListingSummary summarize(const CheckedListing& listing) {
    ListingSummary summary;
    for (const ListingLine& line : listing.lines) {
        if (line.erase) ++summary.eraseLines;
        if (line.data) {
            ++summary.records;
            summary.dataBytes += line.data->count();
        }
    }
    return summary;
}

int check(const UpdateArgs& args) {
    const ListingCheck checked = readPackage(args.package, packageKeyFrom(args.keyHex), parseBootId(args.bootId));
    const auto* fault = std::get_if<PackageFault>(&checked);
    // In JSON mode the result always goes to stdout, fault or not. In text mode a fault goes to
    // stderr.
    if (args.json) {
        nlohmann::ordered_json out;
        out["ok"] = fault == nullptr;
        if (fault) {
            out["fault"] = fault->what();
            // An unreadable package has no line to point at, so "line" is left out for that kind
            // of fault.
            if (fault->kind() != ErrorKind::PackageUnreadable) out["line"] = fault->line();
        } else {
            const CheckedListing& listing = std::get<CheckedListing>(checked);
            const ListingSummary summary = summarize(listing);
            out["bootId"] = formatBootId(listing.bootId);
            out["lines"] = listing.lines.size();
            out["eraseLines"] = summary.eraseLines;
            out["records"] = summary.records;
            out["dataBytes"] = summary.dataBytes;
        }
        printJsonLine(std::cout, out);
    } else if (fault) {
        std::cerr << fault->what() << '\n';
    } else {
        const CheckedListing& listing = std::get<CheckedListing>(checked);
        const ListingSummary summary = summarize(listing);
        std::cout << args.package << ": sound, boot id " << formatBootId(listing.bootId) << ", "
                  << listing.lines.size() << " lines, " << summary.eraseLines << " erase lines, "
                  << summary.records << " data records (" << summary.dataBytes << " bytes)\n";
    }
    // The exit code depends only on whether there was a fault, not on the output mode.
    return fault ? kExitBadInput : kExitOk;
}

int flashExport(const GlobalOptions& global, const UpdateArgs& args) {
    // flash-export needs the virtual servo, so it is refused unless --emulate was given.
    if (!global.emulate)
        throw CommandFailure(kExitUsage, "flash-export reads the virtual servo only: give --emulate=FILE");
    // Without its file the virtual servo has never been flashed: an empty
    // listing would read as one that was exported.
    std::error_code error;
    // An empty --emulate value and a missing file are both refused with kExitBadInput. The message
    // tells the two cases apart.
    if (global.emulate->empty() || !std::filesystem::exists(*global.emulate, error))
        throw CommandFailure(kExitBadInput, "no flash to export: " +
                                                (global.emulate->empty() ? std::string("--emulate without a file")
                                                                         : *global.emulate + " does not exist") +
                                                ", so the virtual servo has never been updated");
    DeviceSession session(global);
    // The flash image is taken from the emulator's bootloader state and converted to Intel HEX.
    const std::string hex = exportIntelHex(session.emulator()->bootloader().state().flash);
    // The whole HEX text is written to the destination in one call.
    writingTo(args.output, [&](Destination& destination) { destination.write(hex); });
    return kExitOk;
}

}  // namespace

// update and flash-export capture global by reference, so the caller's GlobalOptions must outlive
// command-line parsing.
void addUpdateCommands(CLI::App& app, const GlobalOptions& global, int& exitCode) {
    auto args = std::make_shared<UpdateArgs>();

    auto* up = app.add_subcommand("update", "Update the servo's firmware from a package");
    up->add_option("PACKAGE", args->package, "Firmware package (*.sfw)")->required();
    addPackageKeyOption(*up, args->keyHex);
    up->footer(
        "The package is checked whole before the servo is touched; the servo is read to identify it, then its\n"
        "bootloader is given every erase line and data record of the package.\n"
        "Example:\n"
        "  servoctl update firmware.sfw\n"
        "  servoctl --emulate=servo.json update firmware.sfw\n"
        "Exits with 3 for a bad package or one made for another servo, 1 when the adapter or servo fails.");
    up->callback([&global, args, &exitCode] { exitCode = update(global, *args); });

    // check is registered under the shared "package" group rather than at the top level, unlike
    // update and flash-export.
    auto* chk = packageGroup(app)->add_subcommand("check", "Check a package as the update does, without a device");
    chk->add_option("PACKAGE", args->package, "Firmware package (*.sfw)")->required();
    chk->add_option("--boot-id", args->bootId, "Also require the package to be made for this bootloader id")
        ->type_name("XXYY")
        ->check([](const std::string& text) {
            // Exactly four characters are required, each a hexadecimal digit in either case, for
            // example 1A2B.
            const bool ok = text.size() == 4 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
            return ok ? std::string() : std::string("must be 4 hexadecimal digits, as in 1A2B");
        });
    chk->add_flag("--json", args->json, "Print the result as one JSON object");
    addPackageKeyOption(*chk, args->keyHex);
    chk->footer(
        "Example:\n"
        "  servoctl package check firmware.sfw --boot-id 1A2B\n"
        "Exits with 3 and names the line and the fault when the package would be refused.");
    chk->callback([args, &exitCode] { exitCode = check(*args); });

    auto* exp = app.add_subcommand("flash-export", "Write what the virtual servo's bootloader programmed, as Intel HEX");
    exp->add_option("OUT", args->output, "Intel HEX file to write (created or replaced); - for standard output")->required();
    exp->footer(
        "Example:\n"
        "  servoctl --emulate=servo.json flash-export flash.hex");
    exp->callback([&global, args, &exitCode] { exitCode = flashExport(global, *args); });
}

}  // namespace servoctl
