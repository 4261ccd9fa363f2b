// OpenSSL as the independent oracle for the cipher tests, plus seeded random
// data so a failure can be replayed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace cipher::testing {

using Bytes = std::vector<std::uint8_t>;

enum class Mode { Ecb, Cbc };

// Encrypts or decrypts whole blocks with OpenSSL, no padding.
Bytes openssl(Mode mode, bool encrypt, std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
              std::span<const std::uint8_t> data);

// The container of `plaintext` made only with OpenSSL: header record by ECB,
// body by CBC from a zero vector over the zero-filled plaintext.
Bytes referenceContainer(std::span<const std::uint8_t> key, std::span<const std::uint8_t> plaintext);

Bytes randomBytes(std::mt19937& rng, std::size_t n);

Bytes readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> data);

// A fresh empty directory for one test, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace cipher::testing
