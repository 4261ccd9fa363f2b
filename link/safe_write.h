// A Write that can be undone and is checked: the one way the window's Write,
// servoctl write, the batch of write --each and restore change a servo.
//
// In this order: the Programmer's Write reads the servo's current image; a
// restore refuses a backup of another family, or of another servo (name,
// bytes 64-71, and manufacture date, bytes 48-50) unless told otherwise;
// the current image is kept through the BackupPort; then the editor's values
// merged into it (a Write), or exactly the backup's 95 bytes (a restore), go
// to the servo; then, when asked, the servo is read back and compared with
// what was sent. A refusal or a backup that cannot be kept sends nothing and
// writes no log line; the Programmer's own lines are as for its Write.
#pragma once

#include "backup_port.h"
#include "programmer.h"

#include "params/compare.h"
#include "params/parameter_image.h"

#include <functional>
#include <optional>
#include <string>

namespace servoprog {

// A backup to write back as it is.
struct RestoreSource {
    ParameterImage image;
    std::string family;       // as familyName() gives it: "A", "B", "C"
    bool otherServo = false;  // a backup of another servo of the same family is taken too
};

struct SafeWriteRequest {
    std::optional<RestoreSource> restore;  // none: the editor's values, merged
    bool verify = true;
    // Once the backup is kept, just before the first chunk is sent.
    std::function<void()> beforeSending;
};

enum class SafeWriteStatus {
    Written,         // sent, and read back equal when verified
    NotWritten,      // the Programmer's Write failed: see `write`
    BackupFailed,    // nothing sent: `problem` says why
    OtherFamily,     // a restore: nothing sent
    OtherServo,      // a restore: nothing sent
    ReadBackFailed,  // sent, but the servo could not be read back
    VerifyFailed,    // sent, and the servo holds other bytes: `differences`
};

struct SafeWriteResult {
    SafeWriteStatus status = SafeWriteStatus::NotWritten;
    WriteOutcome write = WriteOutcome::NotConnected;
    std::optional<KeptBackup> backup;
    std::string problem;
    // What the servo held before: valid once the Write has read it back.
    ParameterImage servoBefore;
    ServoInfo servo;
    ImageDiff differences;  // sent -> read back
};

SafeWriteResult safeWrite(Programmer& programmer, BackupPort& backups, const SafeWriteRequest& request);

// Whether two images name the same servo: bytes 64-71 and 48-50 equal.
bool sameServo(const ParameterImage& a, const ParameterImage& b);
// The servo an image names, for a refusal: "QEN VSERVO01 (made 2020/3/15)".
std::string servoDescription(const ParameterImage& image);

// What differs between two images in the terms of `family`'s editor; every
// differing byte for a family no editor reads.
ImageDiff compareImages(ServoFamily family, const ParameterImage& a, const ParameterImage& b);

}  // namespace servoprog
