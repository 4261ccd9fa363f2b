// The implementations behind cipher::core, one per instruction set. They
// fill and read aes_ctx alike (round keys as little-endian columns; the
// decryption schedule in reverse order with the inner round keys passed
// through InvMixColumns), so a schedule made by one runs on any other.
#pragma once

#include "aes_ctx.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace cipher::core {

struct Backend {
    void (*expandEncryptKey)(const std::uint8_t* key, unsigned keyLen, aes_ctx& ctx);
    void (*expandDecryptKey)(const std::uint8_t* key, unsigned keyLen, aes_ctx& ctx);
    void (*encryptBlock)(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out);
    void (*decryptBlock)(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out);
    void (*cbcEncrypt)(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                       std::uint8_t* chain);
    void (*cbcDecrypt)(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                       std::uint8_t* chain);
};

// Portable table-driven AES, for every CPU.
extern const Backend kTableBackend;
// The AES instructions of x86-64; null where this build or this CPU lacks them.
const Backend* hardwareBackend();

// Calls f with the round count (10, 12 or 14) as a compile-time constant, so
// each key size gets a body of its own with the rounds unrolled.
template <class F>
void withRounds(std::uint32_t rounds, F&& f) {
    switch (rounds) {
    case 10: return f(std::integral_constant<unsigned, 10>{});
    case 12: return f(std::integral_constant<unsigned, 12>{});
    default: return f(std::integral_constant<unsigned, 14>{});
    }
}

// A backend from its key expansions and Kernels<Rounds>, which names the
// block and CBC functions of Backend made for one round count.
template <template <unsigned> class Kernels>
constexpr Backend makeBackend(decltype(Backend::expandEncryptKey) expandEncryptKey,
                              decltype(Backend::expandDecryptKey) expandDecryptKey) {
    return {expandEncryptKey, expandDecryptKey,
            [](const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out) {
                withRounds(ctx.rounds, [&](auto r) { Kernels<r>::encryptBlock(ctx, in, out); });
            },
            [](const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out) {
                withRounds(ctx.rounds, [&](auto r) { Kernels<r>::decryptBlock(ctx, in, out); });
            },
            [](const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
               std::uint8_t* chain) {
                withRounds(ctx.rounds, [&](auto r) { Kernels<r>::cbcEncrypt(ctx, in, out, blocks, chain); });
            },
            [](const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
               std::uint8_t* chain) {
                withRounds(ctx.rounds, [&](auto r) { Kernels<r>::cbcDecrypt(ctx, in, out, blocks, chain); });
            }};
}

}  // namespace cipher::core
