// Bytes as a package file through TXAes's decryption (file and memory) and
// the firmware package loader, which must all agree.
//
// Input: one mode byte, then
//   mode % 3 == 0: the package file as it is;
//   mode % 3 == 1: a 4-byte little-endian plaintext length, sealed into a
//                  right header block, then the body as it is (so the fuzzer
//                  reaches every length a header can hold);
//   mode % 3 == 2: a plaintext, sealed by TXAes into a package.
// (mode / 3) % 3 picks the key length: 16, 24 or 32 bytes.
#include "fuzz_support.h"

#include "firmware/package_loader.h"

#include <array>
#include <string_view>
#include <vector>

using namespace servoprog;
using servoprog::fuzzing::ByteReader;
using servoprog::fuzzing::PrivateDir;
using servoprog::fuzzing::Require;

namespace {

constexpr std::uint8_t kKeyByte = 0x5A;
constexpr std::uint8_t kHeaderFiller = 0x78;  // "x"

std::vector<std::uint8_t> HeaderBlock(std::span<const std::uint8_t> length, const std::vector<std::uint8_t>& key) {
    std::array<std::uint8_t, cipher::kAesBlock> record;
    record.fill(kHeaderFiller);
    std::copy(length.begin(), length.end(), record.begin());
    std::vector<std::uint8_t> block(cipher::kAesBlock);
    cipher::TXAes xs1;
    xs1.SetKeyLen(static_cast<int>(key.size()));
    Require(xs1.AESEncBlk(record.data(), block.data(), key.data()), "TXAes seals a header block");
    return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader input(data, size);
    const std::uint8_t mode = input.next();
    const std::vector<std::uint8_t> key(16 + 8 * ((mode / 3) % 3), kKeyByte);

    std::vector<std::uint8_t> package;
    std::span<const std::uint8_t> sealedPlaintext;
    switch (mode % 3) {
    case 0: {
        const auto rest = input.rest();
        package.assign(rest.begin(), rest.end());
        break;
    }
    case 1: {
        package = HeaderBlock(input.take(4), key);
        const auto rest = input.rest();
        package.insert(package.end(), rest.begin(), rest.end());
        break;
    }
    default:
        sealedPlaintext = input.rest();
        package = fuzzing::SealPackage(sealedPlaintext, key);
        break;
    }

    cipher::TXAes xs1;
    xs1.SetKeyLen(static_cast<int>(key.size()));
    std::vector<std::uint8_t> inMemory;
    const int memoryResult = xs1.decryptContainer(package, key.data(), inMemory);

    const PrivateDir& dir = PrivateDir::get();
    const std::filesystem::path file = dir.write("package.sfw", package);
    const std::filesystem::path output = dir.path("package.out");
    const int fileResult = xs1.AESDecFile(file, output, key.data());
    Require(fileResult == memoryResult, "file and memory decryption give one result");
    Require(PrivateDir::read(output) == inMemory, "file and memory decryption leave the same bytes");

    if (mode % 3 == 2) {
        Require(memoryResult == cipher::kDecrypted, "a sealed package decrypts");
        Require(std::equal(inMemory.begin(), inMemory.end(), sealedPlaintext.begin(), sealedPlaintext.end()),
                "a sealed package decrypts to its plaintext");
    }
    if (memoryResult == cipher::kDecrypted)
        Require(package.size() >= cipher::kAesBlock + inMemory.size(), "the plaintext comes from the package");

    const PackageLoad load = LoadFirmwareListing(file, key);
    // The loader's result names the decryption's in words of its own.
    const PackageResult expected = memoryResult == cipher::kDecrypted     ? PackageResult::Decrypted
                                   : memoryResult == cipher::kWrongHeader ? PackageResult::WrongHeader
                                   : memoryResult == cipher::kWrongSize   ? PackageResult::WrongSize
                                   : memoryResult == cipher::kTruncated   ? PackageResult::Truncated
                                                                          : PackageResult::CannotOpen;
    // The loader names one fault the cipher folds into another: a header
    // length below zero, which no decryption accepts either.
    if (load.result == PackageResult::NegativeLength)
        Require(memoryResult != cipher::kDecrypted, "a negative length never decrypts");
    else
        Require(load.result == expected, "the loader reports the decryption's result");
    if (load.result == PackageResult::Decrypted) {
        const std::string_view text(reinterpret_cast<const char*>(inMemory.data()), inMemory.size());
        Require(load.listing.lines == splitListing(text).lines, "the loader gives the plaintext's lines");
    } else {
        Require(load.listing.lines.empty(), "a package that does not decrypt gives no lines");
        Require(!decryptFaultLine(load.result).empty(), "a package that does not decrypt has a log line");
    }
    return 0;
}
