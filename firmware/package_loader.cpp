/*
 * Decrypts a firmware package, read from a file or from memory, with an AES key, then splits the
 * plaintext into a listing and checks it. decryptionFor rejects the key before any input is read.
 * decrypt limits the size, reads the container header, then the body. The cipher and read failures
 * are mapped into PackageResult, whose text makes the one-line "Package error" fault.
 */
#include "package_loader.h"

#include "base/regular_file.h"
#include "cipher/Xaes.h"
#include "cipher/container.h"
#include "cipher/package_key.h"

#include <string>
#include <vector>

namespace servoprog {
namespace {

PackageResult fromCipher(cipher::DecryptResult result) {
    switch (result) {
    // Only the four results that decryption into memory can produce keep their own meaning.
    case cipher::kDecrypted: return PackageResult::Decrypted;
    case cipher::kWrongHeader: return PackageResult::WrongHeader;
    case cipher::kWrongSize: return PackageResult::WrongSize;
    case cipher::kTruncated: return PackageResult::Truncated;
    // Decryption into memory has no output that could fail to open or be written.
    case cipher::kCannotOpen:
    case cipher::kWriteFailed: break;
    }
    return PackageResult::CannotOpen;
}

cipher::aes_ctx decryptionFor(std::span<const std::uint8_t> key) {
    cipher::aes_ctx ctx{};
    // A zero result from aes_dec_key is taken as a key it cannot use, and the message names the
    // size given.
    if (cipher::TXAes::aes_dec_key(key.data(), static_cast<unsigned>(key.size()), ctx) == 0)
        throw cipher::PackageKeyError("A firmware package key must be 16, 24 or 32 bytes, not " +
                                      std::to_string(key.size()));
    return ctx;
}

// A read error makes a package that cannot be opened, not a cut one.
PackageResult decrypt(cipher::container::Input& input, const cipher::aes_ctx& ctx, std::vector<std::uint8_t>& plaintext) {
    // The size limit is checked before anything is decrypted; a size equal to kMaxPackageBytes
    // still passes.
    if (input.size() > static_cast<std::int64_t>(kMaxPackageBytes)) return PackageResult::TooLarge;
    // The header alone tells a package for this key from anything else, so a
    // large file that is none is not read further.
    const std::optional<std::int32_t> length = cipher::container::readHeader(ctx, input);
    // A failed read is checked before the header result, so an I/O error never shows as a wrong
    // header.
    if (input.failed()) return PackageResult::CannotOpen;
    if (!length) return PackageResult::WrongHeader;
    if (*length < 0) return PackageResult::NegativeLength;
    cipher::container::VectorOutput output(plaintext);
    const cipher::DecryptResult result = cipher::container::decryptBody(ctx, *length, input, output);
    // A read failure during the body also wins over whatever the cipher returned.
    return input.failed() ? PackageResult::CannotOpen : fromCipher(result);
}

PackageResult decrypt(RegularFile& in, const cipher::aes_ctx& ctx, std::vector<std::uint8_t>& plaintext) {
    // A path that is not a regular file is told apart from one that merely cannot be opened.
    if (in.status() == RegularFile::Status::NotRegular) return PackageResult::NotRegular;
    if (!in.isOpen()) return PackageResult::CannotOpen;
    cipher::container::RegularFileInput input(in);
    return decrypt(input, ctx, plaintext);
}

// A file or bytes in memory.
template <class Source>
PackageDecrypt decrypted(Source& source, const cipher::aes_ctx& ctx) {
    PackageDecrypt out;
    out.result = decrypt(source, ctx, out.plaintext);
    // On any failure the partial plaintext is dropped, so no half-decrypted text reaches
    // splitListing.
    if (out.result != PackageResult::Decrypted) out.plaintext.clear();
    return out;
}

PackageLoad listingOf(const PackageDecrypt& decrypted) {
    PackageLoad load;
    load.result = decrypted.result;
    // The listing is split only after a full decryption; otherwise it stays empty.
    if (load.result == PackageResult::Decrypted)
        load.listing = splitListing(
            std::string_view(reinterpret_cast<const char*>(decrypted.plaintext.data()), decrypted.plaintext.size()));
    return load;
}

ListingCheck checked(const PackageLoad& load, const std::string& name, std::optional<BootId> bootId) {
    if (load.result != PackageResult::Decrypted)
        return PackageFault(ErrorKind::PackageUnreadable, 0, decryptFaultLine(load.result), name);
    return checkListing(load.listing, bootId);
}

}  // namespace

PackageDecrypt decryptPackage(const std::filesystem::path& package, std::span<const std::uint8_t> key) {
    // A bad key throws here, before the file is opened.
    const cipher::aes_ctx ctx = decryptionFor(key);
    RegularFile in(package);
    return decrypted(in, ctx);
}

PackageLoad LoadFirmwareListing(const std::filesystem::path& package, std::span<const std::uint8_t> key) {
    return listingOf(decryptPackage(package, key));
}

std::string describePackageResult(PackageResult result) {
    switch (result) {
    case PackageResult::Decrypted: return "decrypted";
    // Decryption into memory makes no output file, so only the package can fail to open.
    case PackageResult::CannotOpen: return "the package file cannot be opened";
    case PackageResult::NotRegular: return "the package is not a regular file";
    case PackageResult::TooLarge:
        // Shifting by 20 gives whole MiB, rounded down.
        return "the package is larger than " + std::to_string(kMaxPackageBytes >> 20) + " MiB, no firmware package is";
    case PackageResult::WrongHeader: return "not a firmware package for this key (its header does not decrypt)";
    case PackageResult::NegativeLength: return "the package is damaged: its header names a negative length";
    case PackageResult::WrongSize: return "the package is damaged: its size does not fit the length in its header";
    case PackageResult::Truncated: return "the package is cut short: it ends before all of its content";
    }
    // Reached only for a value outside the listed results.
    return {};
}

std::string decryptFaultLine(PackageResult result) { return "Package error: " + describePackageResult(result); }

std::string packageSizeFault(std::uint64_t size) {
    // Uses the same comparison as decrypt, so a size is refused here exactly when the loader would
    // refuse it; within the limit the text is empty.
    return size > kMaxPackageBytes ? decryptFaultLine(PackageResult::TooLarge) : std::string();
}

ListingCheck readPackage(const std::filesystem::path& package, std::span<const std::uint8_t> key,
                         std::optional<BootId> bootId) {
    // The path's string stands as the name in an unreadable fault.
    return checked(LoadFirmwareListing(package, key), package.string(), bootId);
}

ListingCheck readPackage(std::span<const std::uint8_t> package, const std::string& name,
                         std::span<const std::uint8_t> key, std::optional<BootId> bootId) {
    // The same key check applies to bytes already in memory, and it comes before any decryption.
    const cipher::aes_ctx ctx = decryptionFor(key);
    cipher::container::MemoryInput input(package);
    return checked(listingOf(decrypted(input, ctx)), name, bootId);
}

}  // namespace servoprog
