#include "package_loader.h"

#include "cipher/Xaes.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace servoprog {

PackageLoad LoadFirmwareListing(const std::filesystem::path& package, std::span<const std::uint8_t> key) {
    PackageLoad load;
    std::ifstream in(package, std::ios::binary);
    if (!in) {
        load.result = cipher::kCannotOpen;
        return load;
    }
    const std::vector<std::uint8_t> container{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        load.result = cipher::kCannotOpen;
        return load;
    }
    cipher::TXAes xs1;
    xs1.SetKeyLen(static_cast<int>(key.size()));
    std::vector<std::uint8_t> plaintext;
    load.result = xs1.DecryptContainer(container, key.data(), plaintext);
    if (load.result == cipher::kDecrypted)
        load.listing = SplitListing(std::string_view(reinterpret_cast<const char*>(plaintext.data()), plaintext.size()));
    return load;
}

std::string DecryptFaultLine(int result) {
    // Memory decryption makes no output file, so only the package can fail to open.
    if (result == cipher::kCannotOpen) return "Package error: the package file cannot be opened";
    return "Package error: " + std::string(cipher::DescribeDecryptResult(result));
}

}  // namespace servoprog
