// Reading a firmware package (*.sfw, the cipher's encrypted container) into
// its listing. The whole package is read and decrypted in memory: the
// plaintext never touches a file, so nothing can be planted in its way and
// nothing is left behind. What could make that reading hang or take the
// memory is refused first: a file that is not a regular file, a size above
// kMaxPackageBytes, a header block that is no header for this key.
#pragma once

#include "firmware_listing.h"
#include "package_check.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace servoprog {

// Far above any servo's flash; a larger file is no package.
inline constexpr std::uint64_t kMaxPackageBytes = std::uint64_t{16} << 20;

enum class PackageResult {
    Decrypted,
    CannotOpen,      // missing, unreadable, or a folder
    NotRegular,      // a FIFO, device or socket
    TooLarge,        // above kMaxPackageBytes
    WrongHeader,     // made with another key, or no package at all
    NegativeLength,  // its header names a length below zero
    WrongSize,    // its size does not fit the length its header names
    Truncated,    // it ends before all of its content
};

struct PackageLoad {
    PackageResult result = PackageResult::CannotOpen;
    FirmwareListing listing;  // empty unless decrypted
};

struct PackageDecrypt {
    PackageResult result = PackageResult::CannotOpen;
    std::vector<std::uint8_t> plaintext;  // empty unless decrypted
};

// Decrypts the header block once, judges it (a header for this key, a length
// not below zero), then the body. `key` is 16, 24 or 32 bytes; any other
// length throws cipher::PackageKeyError before the package is opened.
PackageDecrypt decryptPackage(const std::filesystem::path& package, std::span<const std::uint8_t> key);

// The same rules; the plaintext split into lines.
PackageLoad LoadFirmwareListing(const std::filesystem::path& package, std::span<const std::uint8_t> key);

// A result other than "decrypted" in plain words.
std::string describePackageResult(PackageResult result);

// The log line for a result other than "decrypted".
std::string decryptFaultLine(PackageResult result);

// The log line a package of `size` bytes gets for its size alone, or "":
// lets a caller refuse one by its size before reading it.
std::string packageSizeFault(std::uint64_t size);

// Reads, decrypts and checks a package whole (checkListing, with `bootId`
// when given): its records, or the first fault, PackageUnreadable (its
// context the package's path) when it cannot be read or decrypted. The key
// rule of decryptPackage applies.
ListingCheck readPackage(const std::filesystem::path& package, std::span<const std::uint8_t> key,
                         std::optional<BootId> bootId = std::nullopt);
// The same for a package's bytes read already; `name`, where the path
// would stand, is a fault's context.
ListingCheck readPackage(std::span<const std::uint8_t> package, const std::string& name,
                         std::span<const std::uint8_t> key, std::optional<BootId> bootId = std::nullopt);

}  // namespace servoprog
