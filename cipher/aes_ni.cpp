// The hardware path: the AES instructions of x86-64 (AES-NI), taken at run
// time where the CPU has them.
//
// Each function carries the target attribute itself rather than the file
// being built with -maes: out-of-line copies of inline library functions
// made here could otherwise hold AES instructions and be the copy the linker
// keeps for callers on CPUs without them.
#include "aes_backend.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include "aes_tables.h"

#include <immintrin.h>

#define AES_TARGET __attribute__((target("aes")))

// A namespace of its own around the anonymous one: see aes_table.cpp.
namespace cipher::core::hardware {
namespace {

// The schedule words are little-endian columns, so on this little-endian
// machine round key r is the 16 bytes at schedule + 4r in the order the
// instructions take them, and the table path's schedules serve unchanged.
AES_TARGET inline __m128i loadWords(const std::uint32_t* w) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
}

AES_TARGET inline void storeWords(std::uint32_t* w, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v); }

AES_TARGET inline __m128i load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

AES_TARGET inline void store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Word i becomes the XOR of words 0..i: the chain w[i] = w[i - Nk] ^ w[i - 1]
// of the key expansion, four words at once.
AES_TARGET inline __m128i spread(__m128i k) {
    k = _mm_xor_si128(k, _mm_slli_si128(k, 4));
    return _mm_xor_si128(k, _mm_slli_si128(k, 8));
}

// AESKEYGENASSIST takes its round constant as an immediate; with zero there
// and the constant added here, one loop serves every round. Lane 1 of the
// result is RotWord(SubWord(word 1)), lane 2 SubWord(word 3), lane 3
// RotWord(SubWord(word 3)); `Lane` is broadcast to all four words.
template <int Lane>
AES_TARGET inline __m128i assist(__m128i k, std::uint8_t rcon) {
    const __m128i t = _mm_shuffle_epi32(_mm_aeskeygenassist_si128(k, 0), Lane * 0x55);
    return _mm_xor_si128(t, _mm_set1_epi32(rcon));
}

AES_TARGET void expand128(const std::uint8_t* key, std::uint32_t* w) {
    __m128i k = load(key);
    storeWords(w, k);
    std::uint8_t rcon = 1;
    for (unsigned r = 1; r <= 10; ++r, rcon = tables::xtime(rcon)) {
        k = _mm_xor_si128(spread(k), assist<3>(k, rcon));
        storeWords(w + 4 * r, k);
    }
}

// Six words per step: `a` holds w[i-6..i-3], the low half of `b` w[i-2..i-1].
AES_TARGET void expand192(const std::uint8_t* key, std::uint32_t* w) {
    __m128i a = load(key);
    __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(key + 16));
    storeWords(w, a);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(w + 4), b);
    std::uint8_t rcon = 1;
    for (unsigned i = 6; i < 52; i += 6, rcon = tables::xtime(rcon)) {
        a = _mm_xor_si128(spread(a), assist<1>(b, rcon));
        storeWords(w + i, a);
        if (i + 4 >= 52) break;  // the last round key ends with these four words
        b = _mm_xor_si128(spread(b), _mm_shuffle_epi32(a, 0xFF));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(w + i + 4), b);
    }
}

AES_TARGET void expand256(const std::uint8_t* key, std::uint32_t* w) {
    __m128i a = load(key), b = load(key + 16);
    storeWords(w, a);
    storeWords(w + 4, b);
    std::uint8_t rcon = 1;
    for (unsigned r = 2;; r += 2, rcon = tables::xtime(rcon)) {
        a = _mm_xor_si128(spread(a), assist<3>(b, rcon));
        storeWords(w + 4 * r, a);
        if (r == 14) break;
        b = _mm_xor_si128(spread(b), assist<2>(a, 0));
        storeWords(w + 4 * r + 4, b);
    }
}

void expandEncryptKey(const std::uint8_t* key, unsigned keyLen, aes_ctx& ctx) {
    ctx.rounds = keyLen / 4 + 6;
    switch (keyLen) {
    case 16: return expand128(key, ctx.schedule);
    case 24: return expand192(key, ctx.schedule);
    default: return expand256(key, ctx.schedule);
    }
}

// AESDEC runs the equivalent inverse cipher, as the table path does: round
// keys in reverse order, the inner ones through InvMixColumns (AESIMC).
AES_TARGET void expandDecryptKey(const std::uint8_t* key, unsigned keyLen, aes_ctx& ctx) {
    aes_ctx enc;
    expandEncryptKey(key, keyLen, enc);
    const unsigned rounds = enc.rounds;
    for (unsigned r = 0; r <= rounds; ++r) {
        const __m128i k = loadWords(enc.schedule + 4 * (rounds - r));
        storeWords(ctx.schedule + 4 * r, r == 0 || r == rounds ? k : _mm_aesimc_si128(k));
    }
    ctx.rounds = rounds;
}

template <unsigned Rounds>
struct RoundKeys {
    __m128i k[Rounds + 1];
};

// Loaded once per call, so the loops below keep them in registers.
template <unsigned Rounds>
AES_TARGET inline RoundKeys<Rounds> roundKeys(const aes_ctx& ctx) {
    RoundKeys<Rounds> keys;
    for (unsigned r = 0; r <= Rounds; ++r) keys.k[r] = loadWords(ctx.schedule + 4 * r);
    return keys;
}

// `s` has had round key 0 added.
template <unsigned Rounds>
AES_TARGET inline __m128i encryptRounds(const RoundKeys<Rounds>& keys, __m128i s) {
    for (unsigned r = 1; r < Rounds; ++r) s = _mm_aesenc_si128(s, keys.k[r]);
    return _mm_aesenclast_si128(s, keys.k[Rounds]);
}

// Round by round over all lanes: the blocks are independent, so one block's
// instruction issues while another's is still in the pipeline.
template <unsigned Rounds, std::size_t Lanes>
AES_TARGET inline void decryptLanes(const RoundKeys<Rounds>& keys, __m128i (&s)[Lanes]) {
    for (std::size_t l = 0; l < Lanes; ++l) s[l] = _mm_xor_si128(s[l], keys.k[0]);
    for (unsigned r = 1; r < Rounds; ++r)
        for (std::size_t l = 0; l < Lanes; ++l) s[l] = _mm_aesdec_si128(s[l], keys.k[r]);
    for (std::size_t l = 0; l < Lanes; ++l) s[l] = _mm_aesdeclast_si128(s[l], keys.k[Rounds]);
}

// The block and CBC functions of Backend for one round count.
template <unsigned Rounds>
struct Kernels {
    static AES_TARGET void encryptBlock(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out) {
        const auto keys = roundKeys<Rounds>(ctx);
        store(out, encryptRounds(keys, _mm_xor_si128(load(in), keys.k[0])));
    }

    static AES_TARGET void decryptBlock(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out) {
        __m128i s[1] = {load(in)};
        decryptLanes(roundKeys<Rounds>(ctx), s);
        store(out, s[0]);
    }

    // Each block waits for the one before, so only the chain's latency counts:
    // the plaintext meets round key 0 before it joins the chain.
    static AES_TARGET void cbcEncrypt(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out,
                                      std::size_t blocks, std::uint8_t* chain) {
        const auto keys = roundKeys<Rounds>(ctx);
        __m128i c = load(chain);
        for (std::size_t b = 0; b < blocks; ++b, in += 16, out += 16) {
            c = encryptRounds(keys, _mm_xor_si128(c, _mm_xor_si128(load(in), keys.k[0])));
            store(out, c);
        }
        store(chain, c);
    }

    static AES_TARGET void cbcDecrypt(const aes_ctx& ctx, const std::uint8_t* in, std::uint8_t* out,
                                      std::size_t blocks, std::uint8_t* chain) {
        constexpr std::size_t kLanes = 8;
        const auto keys = roundKeys<Rounds>(ctx);
        __m128i previous = load(chain);
        std::size_t b = 0;
        for (; b + kLanes <= blocks; b += kLanes, in += 16 * kLanes, out += 16 * kLanes) {
            // Every ciphertext block is read before any output is written, so
            // in-place decryption keeps the blocks it chains to.
            __m128i kept[kLanes], s[kLanes];
            for (std::size_t l = 0; l < kLanes; ++l) s[l] = kept[l] = load(in + 16 * l);
            decryptLanes(keys, s);
            store(out, _mm_xor_si128(s[0], previous));
            for (std::size_t l = 1; l < kLanes; ++l) store(out + 16 * l, _mm_xor_si128(s[l], kept[l - 1]));
            previous = kept[kLanes - 1];
        }
        for (; b < blocks; ++b, in += 16, out += 16) {
            __m128i s[1] = {load(in)};
            const __m128i kept = s[0];
            decryptLanes(keys, s);
            store(out, _mm_xor_si128(s[0], previous));
            previous = kept;
        }
        store(chain, previous);
    }
};

constinit const Backend kBackend = makeBackend<Kernels>(expandEncryptKey, expandDecryptKey);

}  // namespace
}  // namespace cipher::core::hardware

namespace cipher::core {

const Backend* hardwareBackend() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("aes") ? &hardware::kBackend : nullptr;
}

}  // namespace cipher::core

#else

namespace cipher::core {

const Backend* hardwareBackend() { return nullptr; }

}  // namespace cipher::core

#endif
