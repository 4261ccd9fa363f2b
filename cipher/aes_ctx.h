// The key schedule record TXAes's low-level operations share, apart from the
// component so that the block code below it need not see the component.
#pragma once

#include <cstdint>

namespace cipher {

// The key schedule record of the four low-level operations.
struct aes_ctx {
    std::uint32_t schedule[64];  // round keys, little-endian columns; room for 14 rounds
    std::uint32_t rounds;        // 10, 12 or 14 after a setup; 0 after a refused length
    std::uint32_t blockLength;   // 16 | kEncrypting (17) or 16 | kDecrypting (18)
};

inline constexpr std::uint32_t kAesBlock = 16;
inline constexpr std::uint32_t kEncrypting = 1;  // bit of aes_ctx::blockLength
inline constexpr std::uint32_t kDecrypting = 2;  // bit of aes_ctx::blockLength

}  // namespace cipher
