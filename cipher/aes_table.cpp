// The portable path: table-driven AES, the fallback for CPUs without AES
// instructions and for other architectures.
#include "aes_backend.h"
#include "aes_tables.h"

#include <utility>

// A namespace of its own around the anonymous one: GCC gives the lambdas of
// makeBackend<Kernels> a weak symbol named after the template argument, and
// with both paths' Kernels in "cipher::core::(anonymous)" the linker would
// keep one path's copy for both.
namespace cipher::core::table {
namespace {

using tables::kDec;
using tables::kDecLast;
using tables::kEnc;
using tables::kEncLast;

struct State {
    std::uint32_t c[4];
};

// Byte assembly rather than memcpy so the column order holds on any host;
// compilers turn it into one load on little-endian machines.
inline std::uint32_t load32(const std::uint8_t* p) {
    return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

inline void store32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline State load(const std::uint8_t* p) {
    return {{load32(p), load32(p + 4), load32(p + 8), load32(p + 12)}};
}

inline void store(std::uint8_t* p, const State& s) {
    for (int c = 0; c < 4; ++c) store32(p + 4 * c, s.c[c]);
}

inline std::uint32_t b0(std::uint32_t w) { return w & 0xFF; }
inline std::uint32_t b1(std::uint32_t w) { return (w >> 8) & 0xFF; }
inline std::uint32_t b2(std::uint32_t w) { return (w >> 16) & 0xFF; }
inline std::uint32_t b3(std::uint32_t w) { return w >> 24; }

inline State addKey(const State& s, const std::uint32_t* rk) {
    return {{s.c[0] ^ rk[0], s.c[1] ^ rk[1], s.c[2] ^ rk[2], s.c[3] ^ rk[3]}};
}

// Row r of output column c comes from input column c + r (ShiftRows).
inline State encRound(const State& s, const std::uint32_t* rk) {
    State t;
    for (int c = 0; c < 4; ++c) {
        t.c[c] = kEnc[0][b0(s.c[c])] ^ kEnc[1][b1(s.c[(c + 1) & 3])] ^
                 kEnc[2][b2(s.c[(c + 2) & 3])] ^ kEnc[3][b3(s.c[(c + 3) & 3])] ^ rk[c];
    }
    return t;
}

inline State encLast(const State& s, const std::uint32_t* rk) {
    State t;
    for (int c = 0; c < 4; ++c) {
        t.c[c] = ((kEncLast[b0(s.c[c])] & 0x000000FFu) | (kEncLast[b1(s.c[(c + 1) & 3])] & 0x0000FF00u) |
                  (kEncLast[b2(s.c[(c + 2) & 3])] & 0x00FF0000u) |
                  (kEncLast[b3(s.c[(c + 3) & 3])] & 0xFF000000u)) ^
                 rk[c];
    }
    return t;
}

// Row r of output column c comes from input column c - r (InvShiftRows).
inline State decRound(const State& s, const std::uint32_t* rk) {
    State t;
    for (int c = 0; c < 4; ++c) {
        t.c[c] = kDec[0][b0(s.c[c])] ^ kDec[1][b1(s.c[(c + 3) & 3])] ^
                 kDec[2][b2(s.c[(c + 2) & 3])] ^ kDec[3][b3(s.c[(c + 1) & 3])] ^ rk[c];
    }
    return t;
}

inline State decLast(const State& s, const std::uint32_t* rk) {
    State t;
    for (int c = 0; c < 4; ++c) {
        t.c[c] = ((kDecLast[b0(s.c[c])] & 0x000000FFu) | (kDecLast[b1(s.c[(c + 3) & 3])] & 0x0000FF00u) |
                  (kDecLast[b2(s.c[(c + 2) & 3])] & 0x00FF0000u) |
                  (kDecLast[b3(s.c[(c + 1) & 3])] & 0xFF000000u)) ^
                 rk[c];
    }
    return t;
}

// The middle rounds are a fold over a compile-time index list, so every key
// size gets its own fully unrolled body. Several independent blocks (lanes)
// go through each round together: table look-ups of one block then overlap
// with those of the others.
template <std::size_t Lanes, std::size_t... R>
inline void encMiddle(State (&s)[Lanes], const std::uint32_t* rk, std::index_sequence<R...>) {
    auto round = [&](const std::uint32_t* k) {
        for (std::size_t l = 0; l < Lanes; ++l) s[l] = encRound(s[l], k);
    };
    (round(rk + 4 * (R + 1)), ...);
}

template <std::size_t Lanes, std::size_t... R>
inline void decMiddle(State (&s)[Lanes], const std::uint32_t* rk, std::index_sequence<R...>) {
    auto round = [&](const std::uint32_t* k) {
        for (std::size_t l = 0; l < Lanes; ++l) s[l] = decRound(s[l], k);
    };
    (round(rk + 4 * (R + 1)), ...);
}

template <unsigned Rounds, std::size_t Lanes>
inline void encrypt(const std::uint32_t* rk, State (&s)[Lanes]) {
    for (std::size_t l = 0; l < Lanes; ++l) s[l] = addKey(s[l], rk);
    encMiddle(s, rk, std::make_index_sequence<Rounds - 1>{});
    for (std::size_t l = 0; l < Lanes; ++l) s[l] = encLast(s[l], rk + 4 * Rounds);
}

template <unsigned Rounds, std::size_t Lanes>
inline void decrypt(const std::uint32_t* rk, State (&s)[Lanes]) {
    for (std::size_t l = 0; l < Lanes; ++l) s[l] = addKey(s[l], rk);
    decMiddle(s, rk, std::make_index_sequence<Rounds - 1>{});
    for (std::size_t l = 0; l < Lanes; ++l) s[l] = decLast(s[l], rk + 4 * Rounds);
}

// The block and CBC functions of Backend for one round count.
template <unsigned Rounds>
struct Kernels {
    static void encryptBlock(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out) {
        State s[1] = {load(in)};
        encrypt<Rounds>(ctx.schedule, s);
        store(out, s[0]);
    }

    static void decryptBlock(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out) {
        State s[1] = {load(in)};
        decrypt<Rounds>(ctx.schedule, s);
        store(out, s[0]);
    }

    static void cbcEncrypt(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                           std::uint8_t* chain) {
        State s[1] = {load(chain)};
        for (std::size_t b = 0; b < blocks; ++b, in += 16, out += 16) {
            State p = load(in);
            for (int c = 0; c < 4; ++c) s[0].c[c] ^= p.c[c];
            encrypt<Rounds>(ctx.schedule, s);
            store(out, s[0]);
        }
        store(chain, s[0]);
    }

    static void cbcDecrypt(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                           std::uint8_t* chain) {
        constexpr std::size_t kLanes = 2;
        State previous = load(chain);
        std::size_t b = 0;
        for (; b + kLanes <= blocks; b += kLanes, in += 16 * kLanes, out += 16 * kLanes) {
            // Every ciphertext block is read before any output is written, so
            // in-place decryption keeps the blocks it chains to.
            State kept[kLanes], s[kLanes];
            for (std::size_t l = 0; l < kLanes; ++l) s[l] = kept[l] = load(in + 16 * l);
            decrypt<Rounds>(ctx.schedule, s);
            for (std::size_t l = 0; l < kLanes; ++l) {
                const State& before = l == 0 ? previous : kept[l - 1];
                for (int c = 0; c < 4; ++c) s[l].c[c] ^= before.c[c];
                store(out + 16 * l, s[l]);
            }
            previous = kept[kLanes - 1];
        }
        for (; b < blocks; ++b, in += 16, out += 16) {
            State s[1] = {load(in)};
            const State kept = s[0];
            decrypt<Rounds>(ctx.schedule, s);
            for (int c = 0; c < 4; ++c) s[0].c[c] ^= previous.c[c];
            store(out, s[0]);
            previous = kept;
        }
        store(chain, previous);
    }
};

std::uint32_t subWord(std::uint32_t w) {
    using tables::kSbox;
    return kSbox[b0(w)] | (std::uint32_t{kSbox[b1(w)]} << 8) | (std::uint32_t{kSbox[b2(w)]} << 16) |
           (std::uint32_t{kSbox[b3(w)]} << 24);
}

std::uint32_t invMixColumn(std::uint32_t w) {
    using tables::kSbox;
    // kDec applies InvSubBytes first; S undoes it, leaving InvMixColumns.
    return kDec[0][kSbox[b0(w)]] ^ kDec[1][kSbox[b1(w)]] ^ kDec[2][kSbox[b2(w)]] ^ kDec[3][kSbox[b3(w)]];
}

void expandEncryptKey(const std::uint8_t* key, unsigned keyLen, aes_ctx& ctx) {
    const unsigned nk = keyLen / 4;
    ctx.rounds = nk + 6;
    const unsigned words = 4 * (ctx.rounds + 1);
    std::uint32_t* w = ctx.schedule;
    for (unsigned i = 0; i < nk; ++i) w[i] = load32(key + 4 * i);
    std::uint32_t rcon = 1;
    for (unsigned i = nk; i < words; ++i) {
        std::uint32_t t = w[i - 1];
        if (i % nk == 0) {
            // RotWord moves byte 1 to byte 0: a right rotation of the
            // little-endian word.
            t = subWord((t >> 8) | (t << 24)) ^ rcon;
            rcon = tables::xtime(static_cast<std::uint8_t>(rcon));
        } else if (nk > 6 && i % nk == 4) {
            t = subWord(t);
        }
        w[i] = w[i - nk] ^ t;
    }
}

void expandDecryptKey(const std::uint8_t* key, unsigned keyLen, aes_ctx& ctx) {
    // The equivalent inverse cipher: round keys in reverse order, the inner
    // ones passed through InvMixColumns.
    aes_ctx enc;
    expandEncryptKey(key, keyLen, enc);
    const unsigned rounds = enc.rounds;
    for (unsigned r = 0; r <= rounds; ++r) {
        for (unsigned c = 0; c < 4; ++c) {
            std::uint32_t k = enc.schedule[4 * (rounds - r) + c];
            ctx.schedule[4 * r + c] = (r == 0 || r == rounds) ? k : invMixColumn(k);
        }
    }
    ctx.rounds = rounds;
}

}  // namespace
}  // namespace cipher::core::table

namespace cipher::core {

constinit const Backend kTableBackend =
    makeBackend<table::Kernels>(table::expandEncryptKey, table::expandDecryptKey);

}  // namespace cipher::core
