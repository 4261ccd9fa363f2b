// Round tables of the table-driven AES, built by the compiler.
//
// State words are little-endian columns: byte r of a word (bits 8r..8r+7) is
// row r of that column, which is the byte at offset 4c + r of the block.
//  - kEnc[k][x]: the MixColumns column that row k's byte x contributes after
//    SubBytes; kEnc[k] is kEnc[0] rotated left by 8k bits.
//  - kDec[k][x]: the same for InvSubBytes and InvMixColumns.
//  - kEncLast[x] / kDecLast[x]: S(x) / S^-1(x) repeated in all four bytes; the
//    last round masks out the row it needs.
#pragma once

#include <array>
#include <cstdint>

namespace cipher::tables {

using Table = std::array<std::uint32_t, 256>;

constexpr std::uint8_t xtime(std::uint8_t a) {
    return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00));
}

constexpr std::uint8_t gfMul(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    while (b != 0) {
        if (b & 1) product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

constexpr std::uint8_t rotl8(std::uint8_t v, int n) {
    return static_cast<std::uint8_t>((v << n) | (v >> (8 - n)));
}

constexpr std::array<std::uint8_t, 256> makeSbox() {
    // 3 generates the multiplicative group of GF(2^8): walking its powers
    // gives every non-zero element together with its inverse.
    std::array<std::uint8_t, 256> power{}, log{};
    std::uint8_t p = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = p;
        log[p] = static_cast<std::uint8_t>(i);
        p = gfMul(p, 3);
    }
    std::array<std::uint8_t, 256> sbox{};
    for (int x = 0; x < 256; ++x) {
        std::uint8_t inv = x == 0 ? 0 : power[(255 - log[x]) % 255];
        sbox[x] = static_cast<std::uint8_t>(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^
                                            rotl8(inv, 4) ^ 0x63);
    }
    return sbox;
}

inline constexpr std::array<std::uint8_t, 256> kSbox = makeSbox();

constexpr std::array<std::uint8_t, 256> makeInvSbox() {
    std::array<std::uint8_t, 256> inv{};
    for (int x = 0; x < 256; ++x) inv[kSbox[x]] = static_cast<std::uint8_t>(x);
    return inv;
}

inline constexpr std::array<std::uint8_t, 256> kInvSbox = makeInvSbox();

constexpr std::uint32_t rotl32(std::uint32_t v, int n) {
    return n == 0 ? v : (v << n) | (v >> (32 - n));
}

constexpr std::uint32_t column(std::uint8_t r0, std::uint8_t r1, std::uint8_t r2, std::uint8_t r3) {
    return r0 | (std::uint32_t{r1} << 8) | (std::uint32_t{r2} << 16) | (std::uint32_t{r3} << 24);
}

constexpr std::array<Table, 4> makeEnc() {
    std::array<Table, 4> t{};
    for (int x = 0; x < 256; ++x) {
        std::uint8_t s = kSbox[x];
        std::uint32_t w = column(gfMul(s, 2), s, s, gfMul(s, 3));
        for (int k = 0; k < 4; ++k) t[k][x] = rotl32(w, 8 * k);
    }
    return t;
}

constexpr std::array<Table, 4> makeDec() {
    std::array<Table, 4> t{};
    for (int x = 0; x < 256; ++x) {
        std::uint8_t s = kInvSbox[x];
        std::uint32_t w = column(gfMul(s, 14), gfMul(s, 9), gfMul(s, 13), gfMul(s, 11));
        for (int k = 0; k < 4; ++k) t[k][x] = rotl32(w, 8 * k);
    }
    return t;
}

constexpr Table makeRepeated(const std::array<std::uint8_t, 256>& box) {
    Table t{};
    for (int x = 0; x < 256; ++x) t[x] = box[x] * 0x01010101u;
    return t;
}

alignas(64) inline constexpr std::array<Table, 4> kEnc = makeEnc();
alignas(64) inline constexpr std::array<Table, 4> kDec = makeDec();
alignas(64) inline constexpr Table kEncLast = makeRepeated(kSbox);
alignas(64) inline constexpr Table kDecLast = makeRepeated(kInvSbox);

}  // namespace cipher::tables
