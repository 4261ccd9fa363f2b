// servoctl's side of the safe Write (link/safe_write.h): what a write and a
// restore put into it, the backup folder it keeps backups in, and its
// results as lines and exit codes. Shared by write, restore and the batch of
// write --each.
#pragma once

#include "device_session.h"

#include "link/safe_write.h"
#include "params/compare.h"

#include <ostream>
#include <string>
#include <vector>

namespace servoctl {

struct WriteRequest {
    std::string file;                   // a .svo file to open first, or empty
    std::vector<std::string> settings;  // NAME=VALUE, in order
    bool verify = true;
};

// Opens the file, applies the settings, keeps a backup and writes the servo
// identified as `servo`, then reads it back unless told not to; the backup
// of what the servo held before. Throws
// CommandFailure: kExitBadInput for a file, kExitUsage for a setting,
// kExitDeviceFailure when the backup cannot be kept (nothing was written),
// the Write fails, or the servo holds other bytes than were sent (the
// message names them).
servoprog::KeptBackup safeWrite(DeviceSession& session, const servoprog::ServoInfo& servo, const WriteRequest& request);

// Writes a backup's 95 bytes back exactly, after a backup of what the servo
// holds now, and verifies them unless told not to. `named` is the backup as
// the user knows it, for messages. Throws CommandFailure as safeWrite does,
// and kExitDeviceFailure with nothing sent for a backup of another family,
// or of another servo unless `restore.otherServo`.
servoprog::KeptBackup restoreBackup(DeviceSession& session, const servoprog::RestoreSource& restore, bool verify,
                                    const std::string& named);

// "Backup: <file>", the line that names the backup a Write kept.
std::string backupLine(const servoprog::KeptBackup& backup);

// One line per difference: "angle: 120 -> 99 deg", then "byte 64: 0x56 -> 0x57".
void printDiff(std::ostream& out, const servoprog::ImageDiff& diff);

}  // namespace servoctl
