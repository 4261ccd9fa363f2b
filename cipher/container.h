// The container rules of TXAes (layout in Xaes.h), written once over abstract
// byte sources and sinks so that files and memory obey the same rules.
#pragma once

#include "Xaes.h"

#include "base/regular_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cipher::container {

class Input {
public:
    virtual ~Input() = default;
    // Reads up to n bytes at the current position; fewer only at the end.
    virtual std::size_t read(std::uint8_t* out, std::size_t n) = 0;
    // Size of the whole source in bytes, -1 if unknown; the position is kept.
    virtual std::int64_t size() = 0;
    // A read error ends a source like its end; this tells the two apart.
    virtual bool failed() const { return false; }
};

class Output {
public:
    virtual ~Output() = default;
    // Appends n bytes; false when they could not be written.
    virtual bool write(const std::uint8_t* data, std::size_t n) = 0;
    // Told once, before any write, how many bytes at most will follow.
    virtual void expect(std::size_t) {}
};

// Bytes in memory, read from the first on; `data` must outlive it.
class MemoryInput final : public Input {
public:
    explicit MemoryInput(std::span<const std::uint8_t> data) : data_(data) {}
    std::size_t read(std::uint8_t* out, std::size_t n) override;
    std::int64_t size() override { return static_cast<std::int64_t>(data_.size()); }

private:
    std::span<const std::uint8_t> data_;
    std::size_t position_ = 0;
};

// A regular file from its current position, which must outlive it. A read
// error ends it like its end of file, and is remembered (failed()) so that
// a caller need not take it for a cut source.
class RegularFileInput final : public Input {
public:
    explicit RegularFileInput(servoprog::RegularFile& file) : file_(file) {}
    std::size_t read(std::uint8_t* out, std::size_t n) override;
    std::int64_t size() override { return static_cast<std::int64_t>(file_.size()); }
    bool failed() const override { return failed_; }

private:
    servoprog::RegularFile& file_;
    bool failed_ = false;
};

// Appends to a vector, which must outlive it.
class VectorOutput final : public Output {
public:
    explicit VectorOutput(std::vector<std::uint8_t>& out) : out_(out) {}
    bool write(const std::uint8_t* data, std::size_t n) override;
    void expect(std::size_t n) override { out_.reserve(out_.size() + n); }

private:
    std::vector<std::uint8_t>& out_;
};

// `length` plaintext bytes from `in` (at most INT32_MAX) into a container;
// false on a short read or a failed write. `ctx` holds an encryption schedule.
bool encrypt(const aes_ctx& ctx, Input& in, std::int64_t length, Output& out);

// Decryption in two steps, so that a caller can judge the header before the
// body is read. `ctx` holds a decryption schedule.
// readHeader reads the 16-byte header block and decrypts it once: the length
// L it names (bytes 0-3, signed little-endian), or nothing when bytes 4 and 5
// are not "x" (another key, no container, or fewer than 16 bytes).
std::optional<std::int32_t> readHeader(const aes_ctx& ctx, Input& in);
// After readHeader: the size test and the body; a DecryptResult other than
// kCannotOpen and kWrongHeader.
DecryptResult decryptBody(const aes_ctx& ctx, std::int32_t length, Input& in, Output& out);
// Both steps: a DecryptResult other than kCannotOpen.
DecryptResult decrypt(const aes_ctx& ctx, Input& in, Output& out);

}  // namespace cipher::container
