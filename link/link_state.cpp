/*
 * Turns an identity reply into a servo family and a firmware label, and names each family for
 * display.
 */
#include "link_state.h"

#include <cstdio>

namespace servoprog {

const char* familyName(ServoFamily family) {
    switch (family) {
    case ServoFamily::None: return "none";
    case ServoFamily::FamilyA: return "A";
    case ServoFamily::FamilyB: return "B";
    case ServoFamily::FamilyC: return "C";
    }
    return "none";
}

ServoFamily classifyIdentity(const IdentityReply& identity) {
    // Family B matches on its code alone, whatever the middle byte.
    if (identity.code == kIdentityFamilyA && identity.versionMiddle == kVersionMiddleAC) return ServoFamily::FamilyA;
    if (identity.code == kIdentityFamilyC && identity.versionMiddle == kVersionMiddleAC) return ServoFamily::FamilyC;
    if (identity.code == kIdentityFamilyB) return ServoFamily::FamilyB;
    return ServoFamily::None;
}

std::string versionText(const IdentityReply& identity) {
    // Eight bytes fit "V", six hex digits and the terminator; bytes 1, 0x0A, 3 give V010A03.
    char text[8];
    std::snprintf(text, sizeof text, "V%.2X%.2X%.2X", identity.versionHigh, identity.versionMiddle,
                  identity.versionLow);
    return text;
}

}  // namespace servoprog
