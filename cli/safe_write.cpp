#include "safe_write.h"

#include "editor_io.h"
#include "signals_held.h"

#include "files/svo_file.h"

#include <array>
#include <chrono>
#include <iomanip>
#include <sstream>

namespace servoctl {

using namespace servoprog;

namespace {

std::string hexByte(std::uint8_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << std::setw(2) << std::setfill('0') << unsigned(value);
    return text.str();
}

}  // namespace

std::string backupLine(const BackupEntry& backup) { return "Backup: " + backup.file.string(); }

ParameterImage readServoImage(DeviceSession& session) {
    std::array<std::uint8_t, kImageSize> buffer{};
    if (!session.programmer().updateLink().transport.ReadServoMemory(CMD_READ_MEMORY, kImageAddress, buffer.data(),
                                                                     kImageSize))
        session.fail("reading the servo's parameters back");
    return ParameterImage(buffer);
}

ImageDiff compareImages(ServoFamily family, const ParameterImage& a, const ParameterImage& b) {
    switch (family) {
    case ServoFamily::FamilyA: return compareFamilyA(a, b);
    case ServoFamily::FamilyB: return compareFamilyB(a, b);
    default: return compareBytes(a, b);
    }
}

void printDiff(std::ostream& out, const ImageDiff& diff) {
    for (const auto& setting : diff.settings) {
        out << setting.name << ": " << setting.valueA << " -> " << setting.valueB;
        if (!setting.unit.empty()) out << ' ' << setting.unit;
        out << '\n';
    }
    for (const auto& byte : diff.bytes)
        out << "byte " << byte.offset << ": " << hexByte(byte.a) << " -> " << hexByte(byte.b) << '\n';
}

WriteReport safeWrite(DeviceSession& session, const ServoInfo& servo, const WriteRequest& request) {
    auto& p = session.programmer();
    if (servo.family == ServoFamily::FamilyC && (!request.file.empty() || !request.settings.empty()))
        throw CommandFailure(kExitUsage,
                             "this servo is of family C, whose parameters are not interpreted: nothing from a "
                             "file or --set can reach it");
    if (!request.file.empty()) {
        session.view().openFile = request.file;
        try {
            p.open();
        } catch (const FileError& e) {
            throw CommandFailure(kExitBadInput, e.what());
        }
    }
    if (servo.family == ServoFamily::FamilyA) applySettings(p.editorA(), request.settings);
    if (servo.family == ServoFamily::FamilyB) applySettings(p.editorB(), request.settings);

    // The store is found only now, so a home that cannot be found stops the
    // Write like a folder that cannot be written.
    std::optional<BackupEntry> kept;
    SignalsHeld held;
    WriteOutcome outcome;
    try {
        const BeforeWriteScope backup(p, [&kept, &held](const ParameterImage& current, const ServoInfo& found) {
            BackupStore store;
            kept = store.save(current, found.name.value_or(""), familyName(found.family), found.firmware,
                              std::chrono::system_clock::now());
            // The image now goes to the servo in chunks: Ctrl-C between them
            // would leave the servo with the first chunk new and the rest old.
            held.hold();
        });
        outcome = p.write();
    } catch (const BackupError& e) {
        throw CommandFailure(kExitDeviceFailure,
                             std::string("cannot keep a backup of the servo's parameters, so nothing was written: ") +
                                 e.what());
    }
    held.release();
    if (outcome != WriteOutcome::Done) session.fail("writing the servo");
    WriteReport report{*kept};

    if (request.verify) {
        const ParameterImage sent = p.sharedImage();
        const ImageDiff diff = compareImages(servo.family, sent, readServoImage(session));
        if (!diff.empty()) {
            // One line, so a batch's result line carries all of it.
            std::ostringstream differences;
            printDiff(differences, diff);
            std::string listed = differences.str();
            listed.pop_back();
            for (std::size_t at; (at = listed.find('\n')) != std::string::npos;) listed.replace(at, 1, "; ");
            std::ostringstream message;
            message << "verify failed, the servo holds other values than were written (sent -> read back): "
                    << listed << "\nthe servo's parameters before the write are kept in "
                    << report.backup.file.string();
            throw CommandFailure(kExitDeviceFailure, message.str());
        }
    }
    return report;
}

}  // namespace servoctl
