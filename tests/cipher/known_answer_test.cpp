// The standard's known answers and key setup of TXAes: no reference
// library needed, so these run in the WebAssembly build too.
#include "cipher/Xaes.h"
#include "paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace cipher {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Two digits per byte; a failed conversion fails the calling test through EXPECT_TRUE.
Bytes fromHex(const std::string& hex) {
    Bytes out(hex.size() / 2);
    EXPECT_TRUE(TXAes::StrToHex(hex.data(), static_cast<int>(hex.size()), out.data(), static_cast<int>(out.size())));
    return out;
}

// The bytes 0, 1, 2 and so on, the key of the standard's examples.
Bytes sequenceKey(std::size_t n) {
    Bytes key(n);
    for (std::size_t i = 0; i < n; ++i) key[i] = static_cast<std::uint8_t>(i);
    return key;
}

// Each key length's round count, 10, 12 or 14, and the expected ciphertext of the fixed plaintext.
struct KnownAnswer {
    unsigned keyLen;
    std::uint32_t rounds;
    const char* ciphertext;
};

// FIPS-197 Appendix C: key 00 01 02 ..., plaintext 00112233...eeff.
constexpr KnownAnswer kFips197[] = {{16, 10, "69c4e0d86a7b0430d8cdb78070b4c55a"},
                                    {24, 12, "dda97ca4864cdfe06eaf70a0ec0d7191"},
                                    {32, 14, "8ea2b7ca516745bfeafc49904b496089"}};

class CipherKnownAnswer : public testing::OnPathWithKeySize {};

TEST_P(CipherKnownAnswer, LowLevelAndComponentGiveTheStandardsResult) {
    // Picks the row for the parameter's key size; every size that everyPathAndKeySize gives has a
    // row, so the dereference is in range.
    const auto& [keyLen, rounds, expectedHex] =
        *std::find_if(std::begin(kFips197), std::end(kFips197),
                      [&](const KnownAnswer& k) { return static_cast<int>(k.keyLen) == this->keyLen(); });
    const Bytes key = sequenceKey(keyLen);
    const Bytes plain = fromHex("00112233445566778899aabbccddeeff");
    const Bytes expected = fromHex(expectedHex);

    aes_ctx enc, dec;
    // Whatever the records held before, both directions' bits included.
    std::memset(&enc, 0xFF, sizeof enc);
    std::memset(&dec, 0xFF, sizeof dec);
    ASSERT_EQ(TXAes::aes_enc_key(key.data(), keyLen, enc), 1);
    EXPECT_EQ(enc.rounds, rounds);
    // The tests expect 17 in blockLength for an encryption record and 18 for a decryption record;
    // the block calls use it to refuse the other direction.
    EXPECT_EQ(enc.blockLength, 17u);
    ASSERT_EQ(TXAes::aes_dec_key(key.data(), keyLen, dec), 1);
    EXPECT_EQ(dec.rounds, rounds);
    EXPECT_EQ(dec.blockLength, 18u);

    Bytes out(16);
    ASSERT_EQ(TXAes::aes_enc_blk(plain.data(), out.data(), enc), 1);
    EXPECT_EQ(out, expected);
    ASSERT_EQ(TXAes::aes_dec_blk(expected.data(), out.data(), dec), 1);
    EXPECT_EQ(out, plain);

    TXAes xaes;
    xaes.SetKeyLen(static_cast<int>(keyLen));
    // The component's block calls are given the same buffer as input and output, to check that
    // working in place gives the standard's result.
    Bytes block = plain;  // in place
    ASSERT_TRUE(xaes.AESEncBlk(block.data(), block.data(), key.data()));
    EXPECT_EQ(block, expected);
    ASSERT_TRUE(xaes.AESDecBlk(block.data(), block.data(), key.data()));
    EXPECT_EQ(block, plain);
}

INSTANTIATE_TEST_SUITE_P(Fips197, CipherKnownAnswer, testing::everyPathAndKeySize(),
                         testing::pathAndKeyName);

// Key lengths in bits (128, 192, 256) and every byte count except 16, 24 and 32 are refused:
// rounds become 0 while blockLength still records the direction.
TEST(CipherKeySetup, RefusedLengthsLeaveNoScheduleButSetTheDirection) {
    const Bytes key = sequenceKey(128);
    for (unsigned length : {0u, 8u, 15u, 17u, 20u, 31u, 33u, 128u, 192u, 256u}) {
        SCOPED_TRACE(length);
        aes_ctx ctx;
        std::memset(&ctx, 0xEE, sizeof ctx);  // whatever the record held before
        EXPECT_EQ(TXAes::aes_enc_key(key.data(), length, ctx), 0);
        EXPECT_EQ(ctx.rounds, 0u);
        EXPECT_EQ(ctx.blockLength, 17u);
        Bytes out(16, 0xC3);
        // A block call on a refused record fails and leaves the output's 0xC3 bytes unchanged.
        EXPECT_EQ(TXAes::aes_enc_blk(key.data(), out.data(), ctx), 0);
        EXPECT_EQ(out, Bytes(16, 0xC3));

        std::memset(&ctx, 0xEE, sizeof ctx);
        EXPECT_EQ(TXAes::aes_dec_key(key.data(), length, ctx), 0);
        EXPECT_EQ(ctx.rounds, 0u);
        EXPECT_EQ(ctx.blockLength, 18u);
        EXPECT_EQ(TXAes::aes_dec_blk(key.data(), out.data(), ctx), 0);
        EXPECT_EQ(out, Bytes(16, 0xC3));
    }
}

// A record set up for one direction makes the other direction's block call fail without writing.
TEST(CipherKeySetup, BlockOperationsRefuseTheOtherDirection) {
    const Bytes key = sequenceKey(16);
    aes_ctx enc{}, dec{};
    ASSERT_EQ(TXAes::aes_enc_key(key.data(), 16, enc), 1);
    ASSERT_EQ(TXAes::aes_dec_key(key.data(), 16, dec), 1);
    Bytes out(16, 0x11);
    EXPECT_EQ(TXAes::aes_dec_blk(key.data(), out.data(), enc), 0);
    EXPECT_EQ(TXAes::aes_enc_blk(key.data(), out.data(), dec), 0);
    EXPECT_EQ(out, Bytes(16, 0x11));
}

}  // namespace
}  // namespace cipher
