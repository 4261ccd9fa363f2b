// Reading a firmware package (*.sfw, the cipher's encrypted container) into
// its listing. The whole package is read and decrypted in memory: the
// plaintext never touches a file, so nothing can be planted in its way and
// nothing is left behind.
#pragma once

#include "firmware_listing.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace servoprog {

struct PackageLoad {
    int result = 0;           // a cipher::DecryptResult; 1 when decrypted
    FirmwareListing listing;  // empty unless decrypted
};

// `key` is 16, 24 or 32 bytes; any other length throws std::invalid_argument
// before the package is decrypted.
PackageLoad LoadFirmwareListing(const std::filesystem::path& package, std::span<const std::uint8_t> key);

// The log line for a result other than "decrypted".
std::string decryptFaultLine(int result);

}  // namespace servoprog
