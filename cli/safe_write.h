// The steps a servoctl Write takes around the Programmer's own: the backup
// of what the servo held, and the read-back that verifies what it now holds.
// Shared by write, restore and the batch of write --each.
#pragma once

#include "device_session.h"

#include "backups/backup_store.h"
#include "params/compare.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace servoctl {

struct WriteRequest {
    std::string file;                   // a .svo file to open first, or empty
    std::vector<std::string> settings;  // NAME=VALUE, in order
    bool verify = true;
};

struct WriteReport {
    servoprog::BackupEntry backup;  // what the servo held before
};

// Opens the file, applies the settings, keeps a backup and writes the servo
// identified as `servo`, then reads it back unless told not to. Throws
// CommandFailure: kExitBadInput for a file, kExitUsage for a setting,
// kExitDeviceFailure when the backup cannot be kept (nothing was written),
// the Write fails, or the servo holds other bytes than were sent (the
// message names them).
WriteReport safeWrite(DeviceSession& session, const servoprog::ServoInfo& servo, const WriteRequest& request);

// "Backup: <file>", the line that names the backup a Write kept.
std::string backupLine(const servoprog::BackupEntry& backup);

// The 95 bytes the servo holds, read without a log line; throws
// CommandFailure(kExitDeviceFailure) when the read fails.
servoprog::ParameterImage readServoImage(DeviceSession& session);

// What differs between two images in the terms of `family`'s editor; every
// differing byte for a family no editor reads.
servoprog::ImageDiff compareImages(servoprog::ServoFamily family, const servoprog::ParameterImage& a,
                                   const servoprog::ParameterImage& b);

// One line per difference: "angle: 120 -> 99 deg", then "byte 64: 0x56 -> 0x57".
void printDiff(std::ostream& out, const servoprog::ImageDiff& diff);

}  // namespace servoctl
