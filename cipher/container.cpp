/*
 * Writes and reads a container made of two parts. The first is one AES block, encrypted on its
 * own, holding the length as four little-endian bytes followed by 'x' filler. The second is the
 * data in CBC from an all-zero vector, zero-padded to whole blocks. encrypt writes both parts;
 * decrypt checks the header through readHeader, then decryptBody decrypts in chunks and cuts the
 * padding back to the header's length. The chain carries across chunks, so the chunk size never
 * changes the bytes.
 */
#include "container.h"

#include "aes_core.h"

#include <algorithm>
#include <array>

namespace cipher::container {
namespace {

constexpr std::size_t kHeaderSize = 16;
constexpr std::uint8_t kFiller = 'x';
// Blocks are read and written in runs of this size; any multiple of 16 gives
// the same results as one block at a time.
constexpr std::size_t kChunk = 4096;

}  // namespace

bool encrypt(const aes_ctx& ctx, Input& in, std::int64_t length, Output& out) {
    std::array<std::uint8_t, kHeaderSize> header;
    header.fill(kFiller);
    // Only the low 32 bits of length are stored: 20 gives header bytes 14 00 00 00 followed by
    // twelve 'x'.
    const auto l = static_cast<std::uint32_t>(length);
    for (int i = 0; i < 4; ++i) header[i] = static_cast<std::uint8_t>(l >> (8 * i));
    core::encryptBlock(ctx, header.data(), header.data());
    if (!out.write(header.data(), header.size())) return false;

    std::array<std::uint8_t, kAesBlock> chain{};
    std::array<std::uint8_t, kChunk> buffer;
    for (std::int64_t remaining = length; remaining > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(remaining, kChunk));
        // A short read fails the whole call. Only the final run can be shorter than kChunk, so
        // zero padding falls only at the end: 20 bytes become two blocks, 48 bytes with the
        // header.
        if (in.read(buffer.data(), n) != n) return false;
        const std::size_t padded = (n + kAesBlock - 1) / kAesBlock * kAesBlock;
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(n),
                  buffer.begin() + static_cast<std::ptrdiff_t>(padded), std::uint8_t{0});
        core::cbcEncrypt(ctx, buffer.data(), buffer.data(), padded / kAesBlock, chain.data());
        if (!out.write(buffer.data(), padded)) return false;
        remaining -= static_cast<std::int64_t>(n);
    }
    return true;
}

std::size_t MemoryInput::read(std::uint8_t* out, std::size_t n) {
    // Near the end this returns fewer bytes than asked for, and 0 once position_ reaches
    // data_.size().
    const std::size_t count = std::min(n, data_.size() - position_);
    std::copy_n(data_.data() + position_, count, out);
    position_ += count;
    return count;
}

std::size_t RegularFileInput::read(std::uint8_t* out, std::size_t n) {
    const long long got = file_.read(out, n);
    // A read error is recorded and returned as zero bytes, which callers see as a short read.
    if (got < 0) failed_ = true;
    return got < 0 ? 0 : static_cast<std::size_t>(got);
}

bool VectorOutput::write(const std::uint8_t* data, std::size_t n) {
    out_.insert(out_.end(), data, data + n);
    return true;
}

std::optional<std::int32_t> readHeader(const aes_ctx& ctx, Input& in) {
    std::array<std::uint8_t, kHeaderSize> header{};
    // A source too short for a header holds no container: nothing to decrypt.
    if (in.read(header.data(), header.size()) != header.size()) return std::nullopt;
    core::decryptBlock(ctx, header.data(), header.data());
    // Only bytes 4 and 5 are checked against the filler, and the length returned may be negative.
    if (header[4] != kFiller || header[5] != kFiller) return std::nullopt;
    return static_cast<std::int32_t>(header[0] | (std::uint32_t{header[1]} << 8) | (std::uint32_t{header[2]} << 16) |
                                     (std::uint32_t{header[3]} << 24));
}

DecryptResult decrypt(const aes_ctx& ctx, Input& in, Output& out) {
    const std::optional<std::int32_t> length = readHeader(ctx, in);
    if (!length) return kWrongHeader;
    return decryptBody(ctx, *length, in, out);
}

DecryptResult decryptBody(const aes_ctx& ctx, std::int32_t length, Input& in, Output& out) {
    const std::int64_t size = in.size();
    // A zero or negative length passes here when size is a multiple of 16, and nothing is then
    // written.
    if (size < length || size % 16 != 0) return kWrongSize;
    if (length > 0) out.expect(static_cast<std::size_t>(length));

    std::array<std::uint8_t, kAesBlock> chain{};
    std::array<std::uint8_t, kChunk> buffer;
    for (std::int64_t remaining = length; remaining > 0;) {
        // Reads ask only for blocks that still hold data: with 20 bytes remaining, 32 bytes are
        // wanted.
        const std::size_t blocksNeeded = static_cast<std::size_t>((remaining + 15) / 16);
        const std::size_t wanted = std::min(kChunk, blocksNeeded * kAesBlock);
        const std::size_t got = in.read(buffer.data(), wanted);
        const std::size_t whole = got / kAesBlock * kAesBlock;
        core::cbcDecrypt(ctx, buffer.data(), buffer.data(), whole / kAesBlock, chain.data());
        // Bytes past length are padding and are dropped; remaining may go negative, which ends the
        // loop.
        const auto plain = static_cast<std::size_t>(std::min<std::int64_t>(remaining, static_cast<std::int64_t>(whole)));
        if (plain > 0 && !out.write(buffer.data(), plain)) return kWriteFailed;
        remaining -= static_cast<std::int64_t>(whole);
        // Whatever was decrypted has already been written by the time a short read reports
        // kTruncated.
        if (got < wanted) return kTruncated;
    }
    return kDecrypted;
}

}  // namespace cipher::container
