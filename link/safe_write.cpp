/*
 * Wraps the Programmer's Write in a hook that runs after the servo's image is read and before any
 * chunk is sent. The hook checks a restore's family and servo, keeps a backup, and leaves by
 * exception on any refusal; the exception is caught around the Write. After a completed Write, the
 * servo can be read back and compared in the family editor's terms.
 */
#include "safe_write.h"

namespace servoprog {
namespace {

// Thrown from the Programmer's BeforeWrite hook to stop its Write before
// anything is sent; the result already says why.
struct Refused {};

}  // namespace

bool sameServo(const ParameterImage& a, const ParameterImage& b) {
    for (std::size_t i = 0; i < offset::kServoNameLength; ++i)
        if (a.byte(offset::kServoName + i) != b.byte(offset::kServoName + i)) return false;
    for (std::size_t at : {offset::kManufactureDay, offset::kManufactureMonth, offset::kManufactureYear})
        if (a.byte(at) != b.byte(at)) return false;
    return true;
}

std::string servoDescription(const ParameterImage& image) {
    return servoName(image) + " (made " + manufactureDate(image) + ")";
}

ImageDiff compareImages(ServoFamily family, const ParameterImage& a, const ParameterImage& b) {
    switch (family) {
    case ServoFamily::FamilyA: return compareFamilyA(a, b);
    case ServoFamily::FamilyB: return compareFamilyB(a, b);
    default: return compareBytes(a, b);
    }
}

SafeWriteResult safeWrite(Programmer& programmer, BackupPort& backups, const SafeWriteRequest& request) {
    SafeWriteResult result;
    // Throwing unwinds out of the Programmer's Write from inside the hook, so nothing is sent. The
    // status is set before the throw because the catch below only returns the result as it stands.
    const auto refuse = [&result](SafeWriteStatus status) {
        result.status = status;
        throw Refused{};
    };
    const auto keepBackup = [&](const ParameterImage& current, const ServoInfo& servo) {
        result.servoBefore = current;
        result.servo = servo;
        if (const auto& restore = request.restore) {
            // Families are compared as text, familyName of the servo's family against the name
            // stored with the backup. For example, a backup marked "B" is refused on a family A
            // servo.
            if (restore->family != familyName(servo.family)) refuse(SafeWriteStatus::OtherFamily);
            if (!restore->otherServo && !sameServo(restore->image, current)) refuse(SafeWriteStatus::OtherServo);
        }
        try {
            result.backup = backups.keep(current, servo);
        } catch (const BackupError& e) {
            result.problem = e.what();
            refuse(SafeWriteStatus::BackupFailed);
        }
        if (request.beforeSending) request.beforeSending();
    };
    try {
        result.write = request.restore ? programmer.writeImage(request.restore->image, keepBackup)
                                       : programmer.write(keepBackup);
    } catch (const Refused&) {
        return result;
    }
    if (result.write != WriteOutcome::Done) {
        result.status = SafeWriteStatus::NotWritten;
        return result;
    }
    result.status = SafeWriteStatus::Written;
    if (!request.verify) return result;
    const auto readBack = programmer.readImage();
    // The Write has already completed by now, so ReadBackFailed still means the servo was changed.
    if (!readBack) {
        result.status = SafeWriteStatus::ReadBackFailed;
        return result;
    }
    // Compares the Programmer's shared image with the read-back copy in the terms of the family
    // the Programmer reports. An empty diff keeps the status Written.
    result.differences = compareImages(programmer.state().Family, programmer.sharedImage(), *readBack);
    if (!result.differences.empty()) result.status = SafeWriteStatus::VerifyFailed;
    return result;
}

}  // namespace servoprog
