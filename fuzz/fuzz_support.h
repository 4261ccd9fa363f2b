// What the harnesses share: a private folder for the files some of them must
// hand to the code under test, a reader over the fuzz bytes, and the check
// that turns a broken promise into a crash the fuzzer keeps.
#pragma once

#include "cipher/Xaes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace servoprog::fuzzing {

// A broken promise of the code under test: abort, so the fuzzer saves the
// input and the replay test fails.
inline void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// One folder, made once per process and readable by its owner only, removed
// when the process exits normally. Files are rewritten for every input: a
// fresh folder per input would cost more than the code under test.
class PrivateDir {
public:
    static const PrivateDir& get() {
        static const PrivateDir dir;
        return dir;
    }
    std::filesystem::path path(std::string_view name) const { return dir_ / name; }

    std::filesystem::path write(std::string_view name, std::span<const std::uint8_t> bytes) const {
        const std::filesystem::path file = path(name);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        Require(out.good(), "the private folder takes a file");
        return file;
    }
    static std::vector<std::uint8_t> read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    PrivateDir(const PrivateDir&) = delete;
    PrivateDir& operator=(const PrivateDir&) = delete;

private:
    PrivateDir() {
        std::string name = (std::filesystem::temp_directory_path() / "servoprog-fuzz-XXXXXX").string();
        Require(::mkdtemp(name.data()) != nullptr, "a private temporary folder can be made");
        dir_ = name;
    }
    ~PrivateDir() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::filesystem::path dir_;
};

inline std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// `plaintext` sealed into a package container with `key` (16, 24 or 32
// bytes) by TXAes itself, through files in the private folder.
inline std::vector<std::uint8_t> SealPackage(std::span<const std::uint8_t> plaintext,
                                             std::span<const std::uint8_t> key) {
    const PrivateDir& dir = PrivateDir::get();
    const std::filesystem::path plain = dir.write("seal.plain", plaintext);
    const std::filesystem::path sealed = dir.path("seal.sfw");
    cipher::TXAes xs1;
    xs1.SetKeyLen(static_cast<int>(key.size()));
    Require(xs1.AESEncFile(plain, sealed, key.data()), "TXAes seals a package");
    return PrivateDir::read(sealed);
}

// The fuzz bytes, consumed from the front; past the end every byte is 0.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return position_ >= size_; }
    std::uint8_t next() { return empty() ? 0 : data_[position_++]; }
    // Up to `n` bytes, fewer at the end.
    std::span<const std::uint8_t> take(std::size_t n) {
        const std::size_t count = std::min(n, size_ - std::min(position_, size_));
        std::span<const std::uint8_t> bytes(data_ + position_, count);
        position_ += count;
        return bytes;
    }
    std::span<const std::uint8_t> rest() { return take(size_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

}  // namespace servoprog::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
