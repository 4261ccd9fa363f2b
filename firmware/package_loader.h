// Reading a firmware package (*.sfw, the cipher's encrypted container) into
// its listing. The whole package is read and decrypted in memory: the
// plaintext never touches a file, so nothing can be planted in its way and
// nothing is left behind.
#pragma once

#include "firmware_listing.h"
#include "package_check.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace servoprog {

enum class PackageResult {
    Decrypted,
    CannotOpen,   // missing, unreadable, or not a file
    WrongHeader,  // made with another key, or no package at all
    WrongSize,    // its size does not fit the length its header names
    Truncated,    // it ends before all of its content
};

struct PackageLoad {
    PackageResult result = PackageResult::CannotOpen;
    FirmwareListing listing;  // empty unless decrypted
};

// `key` is 16, 24 or 32 bytes; any other length throws std::invalid_argument
// before the package is decrypted.
PackageLoad LoadFirmwareListing(const std::filesystem::path& package, std::span<const std::uint8_t> key);

// The log line for a result other than "decrypted".
std::string decryptFaultLine(PackageResult result);

// Reads, decrypts and checks a package whole (checkListing, with `bootId`
// when given): its records, or the first fault, Unreadable when it cannot be
// read or decrypted. The key rule of LoadFirmwareListing applies.
ListingCheck readPackage(const std::filesystem::path& package, std::span<const std::uint8_t> key,
                         std::optional<BootId> bootId = std::nullopt);

}  // namespace servoprog
