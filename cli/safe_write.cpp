/*
 * Both safeWrite and restoreBackup funnel into run. safeWrite first refuses family C servos that
 * are given a file or settings, opens any .svo file, applies the NAME=VALUE settings through the
 * programmer and logs the editor's notes. restoreBackup passes its restore source through
 * unchanged. run creates a BackupStore, holds signals while the image is being sent, calls the
 * library's safeWrite, and turns every status except Written into a CommandFailure. printDiff
 * formats the read-back differences, which run also folds into a one-line verify message.
 */
#include "safe_write.h"

#include "editor_io.h"
#include "signals_held.h"

#include "backups/backup_store.h"
#include "files/svo_file.h"

#include <iomanip>
#include <sstream>

namespace servoctl {

using namespace servoprog;

namespace {

std::string hexByte(std::uint8_t value) {
    std::ostringstream text;
    // The cast to unsigned keeps a uint8_t from being printed as a character. setw(2) applies only
    // to the number, so 10 becomes "0x0A".
    text << "0x" << std::hex << std::uppercase << std::setw(2) << std::setfill('0') << unsigned(value);
    return text.str();
}

// Runs the safe Write with backups in the user's folder; a Write that
// failed anywhere is a CommandFailure.
KeptBackup run(DeviceSession& session, const SafeWriteRequest& given, const std::string& named) {
    auto& p = session.programmer();
    // The store is built inside an immediately called lambda so that a BackupError becomes a
    // CommandFailure before anything reaches the servo.
    BackupStore store = [] {
        try {
            return BackupStore();
        } catch (const BackupError& e) {
            throw CommandFailure(kExitDeviceFailure,
                                 std::string("cannot keep a backup of the servo's parameters, so nothing was "
                                             "written: ") +
                                     e.what());
        }
    }();
    // If safeWrite throws, held's destructor still releases the hold, because ~SignalsHeld calls
    // release.
    SignalsHeld held;
    // A copy is made because given is const and the hook has to be installed on the request.
    SafeWriteRequest request = given;
    // The image goes to the servo in chunks: Ctrl-C between them would leave
    // the servo with the first chunk new and the rest old.
    request.beforeSending = [&held] { held.hold(); };
    const SafeWriteResult result = safeWrite(p, store, request);
    // The hold is released before any result is examined, so a Ctrl-C that arrived during the
    // Write is delivered here, before any message is built.
    held.release();
    switch (result.status) {
    case SafeWriteStatus::Written: break;
    case SafeWriteStatus::BackupFailed:
        throw CommandFailure(kExitDeviceFailure,
                             "cannot keep a backup of the servo's parameters, so nothing was written: " +
                                 result.problem);
    case SafeWriteStatus::OtherFamily:
        throw CommandFailure(kExitDeviceFailure, named + " is a backup of a family-" + given.restore->family +
                                                     " servo, the servo on the adapter is of family " +
                                                     familyName(result.servo.family) +
                                                     "; nothing was written");
    case SafeWriteStatus::OtherServo:
        throw CommandFailure(kExitDeviceFailure,
                             named + " is a backup of servo " + servoDescription(given.restore->image) +
                                 ", the servo on the adapter is " + servoDescription(result.servoBefore) +
                                 "; nothing was written (--other-servo restores it all the same)");
    case SafeWriteStatus::NotWritten: session.fail("writing the servo");
    case SafeWriteStatus::ReadBackFailed: session.fail("reading the servo's parameters back");
    case SafeWriteStatus::VerifyFailed: {
        // One line, so a batch's result line carries all of it.
        std::ostringstream differences;
        printDiff(differences, result.differences);
        std::string listed = differences.str();
        // printDiff ends every entry with a newline. The last one is dropped, and the rest become
        // "; ". For example, "angle: 120 -> 99 deg\nbyte 64: 0x56 -> 0x57\n" becomes "angle: 120
        // -> 99 deg; byte 64: 0x56 -> 0x57".
        listed.pop_back();
        for (std::size_t at; (at = listed.find('\n')) != std::string::npos;) listed.replace(at, 1, "; ");
        std::ostringstream message;
        message << "verify failed, the servo holds other values than were written (sent -> read back): "
                << listed << "\nthe servo's parameters before the write are kept in " << result.backup->location;
        throw CommandFailure(kExitDeviceFailure, message.str());
    }
    }
    // This is reached only after the Written case.
    return *result.backup;
}

}  // namespace

std::string backupLine(const KeptBackup& backup) { return "Backup: " + backup.location; }

void printDiff(std::ostream& out, const ImageDiff& diff) {
    for (const auto& setting : diff.settings) {
        out << setting.name << ": " << setting.valueA << " -> " << setting.valueB;
        // The unit is printed only when it is non-empty, so a unitless setting reads like
        // "overload: false -> true".
        if (!setting.unit.empty()) out << ' ' << setting.unit;
        out << '\n';
    }
    // Raw byte differences follow the setting differences, with the offset in decimal and the
    // values in hex.
    for (const auto& byte : diff.bytes)
        out << "byte " << byte.offset << ": " << hexByte(byte.a) << " -> " << hexByte(byte.b) << '\n';
}

KeptBackup safeWrite(DeviceSession& session, const ServoInfo& servo, const WriteRequest& request) {
    auto& p = session.programmer();
    // The refusal comes before the file is opened or any setting is applied, so nothing on the
    // programmer is changed.
    if (servo.family == ServoFamily::FamilyC && (!request.file.empty() || !request.settings.empty()))
        throw CommandFailure(kExitUsage,
                             "this servo is of family C, whose parameters are not interpreted: nothing from a "
                             "file or --set can reach it");
    if (!request.file.empty()) {
        try {
            p.open(request.file);
        } catch (const FileError& e) {
            throw CommandFailure(kExitBadInput, e.what());
        }
    }
    // Any family other than A uses the family B page. Family C reaches this line only with no file
    // and no settings.
    const SettingPage page = servo.family == ServoFamily::FamilyA ? SettingPage::FamilyA : SettingPage::FamilyB;
    const std::vector<std::string> notes =
        applySettings(p.settings(), page, request.settings, [&p](SettingId id, double value) { p.changeSetting(id, value); });
    for (const std::string& note : notes) session.log().append(note);
    // No restore source and no backup name are passed. run installs the signal hold itself.
    return run(session, {std::nullopt, request.verify, {}}, "");
}

KeptBackup restoreBackup(DeviceSession& session, const RestoreSource& restore, bool verify,
                         const std::string& named) {
    return run(session, {restore, verify, {}}, named);
}

}  // namespace servoctl
