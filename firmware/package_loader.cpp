#include "package_loader.h"

#include "cipher/Xaes.h"

#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace servoprog {
namespace {

// The whole file, or nothing when it cannot be opened or read (a directory,
// for one: the stream turns that read error into badbit).
std::optional<std::vector<std::uint8_t>> readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    char block[4096];
    while (in.read(block, sizeof block) || in.gcount() > 0) bytes.insert(bytes.end(), block, block + in.gcount());
    if (in.bad()) return std::nullopt;
    return bytes;
}

PackageResult fromCipher(int result) {
    switch (result) {
    case cipher::kDecrypted: return PackageResult::Decrypted;
    case cipher::kWrongHeader: return PackageResult::WrongHeader;
    case cipher::kWrongSize: return PackageResult::WrongSize;
    case cipher::kTruncated: return PackageResult::Truncated;
    // Decryption in memory has no output file that could fail to be written.
    default: return PackageResult::CannotOpen;
    }
}

int toCipher(PackageResult result) {
    switch (result) {
    case PackageResult::Decrypted: return cipher::kDecrypted;
    case PackageResult::CannotOpen: return cipher::kCannotOpen;
    case PackageResult::WrongHeader: return cipher::kWrongHeader;
    case PackageResult::WrongSize: return cipher::kWrongSize;
    case PackageResult::Truncated: return cipher::kTruncated;
    }
    return cipher::kCannotOpen;
}

}  // namespace

PackageLoad LoadFirmwareListing(const std::filesystem::path& package, std::span<const std::uint8_t> key) {
    cipher::TXAes xs1;
    xs1.SetKeyLen(static_cast<int>(key.size()));
    // A refused length keeps the cipher at 16 bytes, which would read past a
    // shorter key.
    if (xs1.KeyLen() != static_cast<int>(key.size()))
        throw std::invalid_argument("A firmware package key must be 16, 24 or 32 bytes, not " +
                                    std::to_string(key.size()));
    PackageLoad load;
    const std::optional<std::vector<std::uint8_t>> container = readWhole(package);
    if (!container) return load;
    std::vector<std::uint8_t> plaintext;
    load.result = fromCipher(xs1.DecryptContainer(*container, key.data(), plaintext));
    if (load.result == PackageResult::Decrypted)
        load.listing = splitListing(std::string_view(reinterpret_cast<const char*>(plaintext.data()), plaintext.size()));
    return load;
}

std::string decryptFaultLine(PackageResult result) {
    // Memory decryption makes no output file, so only the package can fail to open.
    if (result == PackageResult::CannotOpen) return "Package error: the package file cannot be opened";
    return "Package error: " + std::string(cipher::DescribeDecryptResult(toCipher(result)));
}

ListingCheck readPackage(const std::filesystem::path& package, std::span<const std::uint8_t> key,
                         std::optional<BootId> bootId) {
    const PackageLoad load = LoadFirmwareListing(package, key);
    if (load.result != PackageResult::Decrypted)
        return PackageFault{PackageFault::Kind::Unreadable, 0, decryptFaultLine(load.result)};
    return checkListing(load.listing, bootId);
}

}  // namespace servoprog
