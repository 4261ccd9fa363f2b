// The connection and poll flags every command consults. One instance, owned
// by the Programmer, zero at start.
#pragma once

#include "device/hid_device.h"
#include "device/reports.h"

#include <memory>
#include <string>

namespace servoprog {

enum class ServoFamily { None, FamilyA, FamilyB, FamilyC };

const char* familyName(ServoFamily family);

struct LinkState {
    // The adapter in use. While LinkUp is true it is set.
    std::shared_ptr<HidDevice> ClaimedDevice;
    bool LinkUp = false;
    // A tick is under way, or the last tick's identity exchange failed.
    bool PollBusy = false;
    bool ServoPresent = false;
    bool ServoPresentBefore = false;
    ServoFamily Family = ServoFamily::None;
};

// The family an identity reply names, by the first matching rule:
// code 3 with middle byte 0x0A is A, code 2 with 0x0A is C, code 4 is B.
ServoFamily classifyIdentity(const IdentityReply& identity);

// "V" and the three version bytes as two upper-case hex digits each: V010A03.
std::string versionText(const IdentityReply& identity);

}  // namespace servoprog
