// The container rules of TXAes (layout in Xaes.h), written once over abstract
// byte sources and sinks so that files and memory obey the same rules.
#pragma once

#include "Xaes.h"

#include <cstddef>
#include <cstdint>

namespace cipher::container {

class Input {
public:
    virtual ~Input() = default;
    // Reads up to n bytes at the current position; fewer only at the end.
    virtual std::size_t read(std::uint8_t* out, std::size_t n) = 0;
    // Size of the whole source in bytes, -1 if unknown; the position is kept.
    virtual std::int64_t size() = 0;
};

class Output {
public:
    virtual ~Output() = default;
    // Appends n bytes; false when they could not be written.
    virtual bool write(const std::uint8_t* data, std::size_t n) = 0;
    // Told once, before any write, how many bytes at most will follow.
    virtual void expect(std::size_t) {}
};

// `length` plaintext bytes from `in` (at most INT32_MAX) into a container;
// false on a short read or a failed write. `ctx` holds an encryption schedule.
bool encrypt(const aes_ctx& ctx, Input& in, std::int64_t length, Output& out);
// A DecryptResult other than kCannotOpen. `ctx` holds a decryption schedule.
int decrypt(const aes_ctx& ctx, Input& in, Output& out);

}  // namespace cipher::container
