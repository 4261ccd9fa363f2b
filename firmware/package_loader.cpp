#include "package_loader.h"

#include "base/regular_file.h"
#include "cipher/Xaes.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace servoprog {
namespace {

constexpr std::size_t kContainerHeaderBytes = 16;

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
    case PackageResult::CannotOpen:
    case PackageResult::NotRegular:
    case PackageResult::TooLarge:
    case PackageResult::NegativeLength: return cipher::kCannotOpen;
    case PackageResult::WrongHeader: return cipher::kWrongHeader;
    case PackageResult::WrongSize: return cipher::kWrongSize;
    case PackageResult::Truncated: return cipher::kTruncated;
    }
    return cipher::kCannotOpen;
}

cipher::TXAes cipherFor(std::span<const std::uint8_t> key) {
    cipher::TXAes xs1;
    xs1.SetKeyLen(static_cast<int>(key.size()));
    // A refused length keeps the cipher at 16 bytes, which would read past a
    // shorter key.
    if (xs1.KeyLen() != static_cast<int>(key.size()))
        throw std::invalid_argument("A firmware package key must be 16, 24 or 32 bytes, not " +
                                    std::to_string(key.size()));
    return xs1;
}

}  // namespace

PackageDecrypt DecryptPackage(const std::filesystem::path& package, std::span<const std::uint8_t> key) {
    const cipher::TXAes xs1 = cipherFor(key);
    PackageDecrypt out;
    RegularFile in(package);
    if (in.status() == RegularFile::Status::NotRegular) out.result = PackageResult::NotRegular;
    if (!in.isOpen()) return out;
    if (in.size() > kMaxPackageBytes) {
        out.result = PackageResult::TooLarge;
        return out;
    }
    // The header alone tells a package for this key from anything else, so a
    // large file that is none is not read further.
    std::vector<std::uint8_t> container(kContainerHeaderBytes);
    const long long got = in.read(container.data(), container.size());
    if (got < 0) return out;
    container.resize(static_cast<std::size_t>(got));
    if (container.size() == kContainerHeaderBytes) {
        std::array<std::uint8_t, kContainerHeaderBytes> header{};
        xs1.AESDecBlk(container.data(), header.data(), key.data());
        const auto length = static_cast<std::int32_t>(header[0] | (std::uint32_t{header[1]} << 8) |
                                                      (std::uint32_t{header[2]} << 16) |
                                                      (std::uint32_t{header[3]} << 24));
        if (header[4] == 'x' && header[5] == 'x' && length < 0) {
            out.result = PackageResult::NegativeLength;
            return out;
        }
        if (header[4] == 'x' && header[5] == 'x') {
            std::string body;
            if (!in.readRest(body)) return out;
            container.insert(container.end(), body.begin(), body.end());
        }
    }
    out.result = fromCipher(xs1.DecryptContainer(container, key.data(), out.plaintext));
    if (out.result != PackageResult::Decrypted) out.plaintext.clear();
    return out;
}

PackageLoad LoadFirmwareListing(const std::filesystem::path& package, std::span<const std::uint8_t> key) {
    const PackageDecrypt decrypted = DecryptPackage(package, key);
    PackageLoad load;
    load.result = decrypted.result;
    if (load.result == PackageResult::Decrypted)
        load.listing = splitListing(
            std::string_view(reinterpret_cast<const char*>(decrypted.plaintext.data()), decrypted.plaintext.size()));
    return load;
}

std::string describePackageResult(PackageResult result) {
    switch (result) {
    // Memory decryption makes no output file, so only the package can fail to open.
    case PackageResult::CannotOpen: return "the package file cannot be opened";
    case PackageResult::NotRegular: return "the package is not a regular file";
    case PackageResult::TooLarge:
        return "the package is larger than " + std::to_string(kMaxPackageBytes >> 20) + " MiB, no firmware package is";
    case PackageResult::NegativeLength: return "the package is damaged: its header names a negative length";
    default: return std::string(cipher::DescribeDecryptResult(toCipher(result)));
    }
}

std::string decryptFaultLine(PackageResult result) { return "Package error: " + describePackageResult(result); }

ListingCheck readPackage(const std::filesystem::path& package, std::span<const std::uint8_t> key,
                         std::optional<BootId> bootId) {
    const PackageLoad load = LoadFirmwareListing(package, key);
    if (load.result != PackageResult::Decrypted)
        return PackageFault{PackageFault::Kind::Unreadable, 0, decryptFaultLine(load.result)};
    return checkListing(load.listing, bootId);
}

}  // namespace servoprog
