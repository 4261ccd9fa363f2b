/*
 * Builds the expected results for the cipher tests with OpenSSL's EVP interface, and supplies
 * small file and random-data helpers. openssl() runs one unpadded AES pass in ECB or CBC mode.
 * referenceContainer() calls it twice, once for an ECB-encrypted 16-byte header and once for a
 * CBC-encrypted body, and joins the two results. randomBytes() draws from a generator the caller
 * owns and seeds, so the same seed gives the same data again. TempDir creates a unique directory
 * under GoogleTest's temporary directory and removes it with everything inside when the object is
 * destroyed.
 */
#include "reference.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace cipher::testing {
namespace {

// The key length in bytes picks the AES size: 16, 24 and 32 give 128, 192 and 256 bits. Any other
// length throws invalid_argument before OpenSSL sees the key. A mode other than Ecb selects CBC.
const EVP_CIPHER* cipherFor(Mode mode, std::size_t keyLen) {
    switch (keyLen) {
    case 16: return mode == Mode::Ecb ? EVP_aes_128_ecb() : EVP_aes_128_cbc();
    case 24: return mode == Mode::Ecb ? EVP_aes_192_ecb() : EVP_aes_192_cbc();
    case 32: return mode == Mode::Ecb ? EVP_aes_256_ecb() : EVP_aes_256_cbc();
    default: throw std::invalid_argument("no AES key of that length");
    }
}

}  // namespace

Bytes openssl(Mode mode, bool encrypt, std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
              std::span<const std::uint8_t> data) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                         EVP_CIPHER_CTX_free);
    // An empty iv is passed as nullptr, which is how referenceContainer calls the ECB pass. If
    // allocation or initialisation fails, this throws, and the unique_ptr still frees the context.
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipherFor(mode, key.size()), nullptr, key.data(),
                                  iv.empty() ? nullptr : iv.data(), encrypt ? 1 : 0) != 1)
        throw std::runtime_error("EVP_CipherInit_ex failed");
    // With padding off, data must be a whole number of 16-byte blocks, or EVP_CipherFinal_ex fails
    // and this throws.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // One extra block leaves the room OpenSSL's update and final steps may write beyond the input
    // length. The buffer is cut back afterwards.
    Bytes out(data.size() + 16);
    int n = 0, tail = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n, data.data(), static_cast<int>(data.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + n, &tail) != 1)
        throw std::runtime_error("EVP cipher failed");
    // Cuts the buffer to the bytes actually produced. With whole blocks and no padding this equals
    // the input length, for example 32 bytes in and 32 bytes out.
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
}

Bytes referenceContainer(std::span<const std::uint8_t> key, std::span<const std::uint8_t> plaintext) {
    // The header block is filled with 'x', and its first four bytes are then replaced by the
    // plaintext length, least significant byte first. A length of 300 (0x12C) gives 2C 01 00 00.
    // Lengths above 32 bits are truncated by the cast.
    Bytes header(16, 'x');
    const auto l = static_cast<std::uint32_t>(plaintext.size());
    for (int i = 0; i < 4; ++i) header[i] = static_cast<std::uint8_t>(l >> (8 * i));
    Bytes container = openssl(Mode::Ecb, true, key, {}, header);
    Bytes body(plaintext.begin(), plaintext.end());
    // Rounds up to whole blocks by appending zero bytes: 17 becomes 32, while 16 and 0 stay as
    // they are. An empty plaintext therefore yields a 16-byte container that holds only the
    // header.
    body.resize((body.size() + 15) / 16 * 16, 0);
    const Bytes zeroIv(16, 0);
    // The body uses CBC with an all-zero IV and is appended after the ECB header, so the container
    // is 16 bytes plus the padded length.
    const Bytes encrypted = openssl(Mode::Cbc, true, key, zeroIv, body);
    container.insert(container.end(), encrypted.begin(), encrypted.end());
    return container;
}

Bytes randomBytes(std::mt19937& rng, std::size_t n) {
    // Each byte is drawn uniformly from 0 to 255 and advances the caller's generator, so later
    // calls continue the same sequence.
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(byte(rng));
    return out;
}

Bytes readFile(const std::filesystem::path& path) {
    // Reads the whole file in binary mode. An empty file gives an empty result, and a file that
    // cannot be opened throws.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> data) {
    // trunc discards any earlier contents. The stream state is checked after the write, so a
    // failed open and a failed write both throw.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / "cipher-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX inside the string's own buffer. That is why the pattern
    // is a mutable std::string and the result is read back from it.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Uses the error_code overload so the destructor never throws; a failed removal is ignored.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace cipher::testing
