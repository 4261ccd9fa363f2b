// Key lengths, blocks and CBC buffers of TXAes against OpenSSL and by their rules.
#include "cipher/Xaes.h"
#include "paths.h"
#include "reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace cipher {
namespace {

using testing::Bytes;
using testing::Mode;

// Each refused length, including zero, negative and oversized ones, must keep the previous length
// of 32 and call the notifier exactly once, with the caption "Error" and a fixed text. Accepted
// lengths call the notifier not at all.
TEST(CipherKeyLength, OnlySixteenTwentyFourAndThirtyTwoAreTaken) {
    struct Case {
        int value;
        bool accepted;
    };
    for (const auto& [value, accepted] : {Case{24, true}, Case{32, true}, Case{16, true}, Case{20, false},
                                          Case{0, false}, Case{-16, false}, Case{128, false}}) {
        SCOPED_TRACE(value);
        TXAes xaes;
        // Starting from 32 rather than the default 16 shows that a refused value keeps the earlier
        // setting instead of falling back to the default.
        xaes.SetKeyLen(32);
        int notices = 0;
        xaes.setNotifier([&](std::string_view caption, std::string_view text) {
            ++notices;
            EXPECT_EQ(caption, "Error");
            EXPECT_EQ(text, "密钥长度只能为16，24，32");
        });
        xaes.SetKeyLen(value);
        EXPECT_EQ(xaes.KeyLen(), accepted ? value : 32);
        EXPECT_EQ(notices, accepted ? 0 : 1);
    }
}

// With no notifier set, a refusal prints the caption, a colon and the text as one line on standard
// error, and the default length of 16 stays.
TEST(CipherKeyLength, StartsAtSixteenAndReportsOnStandardErrorByDefault) {
    TXAes xaes;
    EXPECT_EQ(xaes.KeyLen(), 16);
    ::testing::internal::CaptureStderr();
    xaes.SetKeyLen(20);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: 密钥长度只能为16，24，32\n");
    EXPECT_EQ(xaes.KeyLen(), 16);
}

// The fixture runs once per code path and key size. Its generator is seeded with the key length,
// so each instantiation draws its own repeatable keys and data.
class CipherAgainstOpenSsl : public testing::OnPathWithKeySize {
protected:
    CipherAgainstOpenSsl() { xaes.SetKeyLen(keyLen()); }
    std::mt19937 rng{static_cast<unsigned>(keyLen())};
    TXAes xaes;
    Bytes key() { return testing::randomBytes(rng, static_cast<std::size_t>(keyLen())); }
};

// Each of 200 random blocks must encrypt to OpenSSL's ECB result under the same key. That
// ciphertext must then decrypt back to the plaintext.
TEST_P(CipherAgainstOpenSsl, RandomBlocks) {
    for (int i = 0; i < 200; ++i) {
        const Bytes k = key(), plain = testing::randomBytes(rng, 16);
        Bytes out(16);
        ASSERT_TRUE(xaes.AESEncBlk(plain.data(), out.data(), k.data()));
        const Bytes expected = testing::openssl(Mode::Ecb, true, k, {}, plain);
        ASSERT_EQ(out, expected);
        ASSERT_TRUE(xaes.AESDecBlk(expected.data(), out.data(), k.data()));
        ASSERT_EQ(out, plain);
    }
}

// Lengths around the strides of the decryptions (two blocks at a time on the
// tables, eight with the AES instructions), so the tail handling and in-place
// chaining are both exercised, and random ones.
TEST_P(CipherAgainstOpenSsl, RandomCbcBuffersInPlaceAndApart) {
    std::vector<unsigned> counts{1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 64, 257};
    std::uniform_int_distribution<unsigned> anyCount(1, 300);
    // Eight random counts, each from 1 to 300 blocks, are added to the fixed list.
    for (int i = 0; i < 8; ++i) counts.push_back(anyCount(rng));
    for (unsigned blocks : counts) {
        SCOPED_TRACE(blocks);
        const Bytes k = key(), iv = testing::randomBytes(rng, 16), plain = testing::randomBytes(rng, 16 * blocks);
        const Bytes expected = testing::openssl(Mode::Cbc, true, k, iv, plain);
        const unsigned length = 16 * blocks;

        Bytes out(length);
        ASSERT_TRUE(xaes.AESEncBuf(plain.data(), length, out.data(), k.data(), iv.data()));
        EXPECT_EQ(out, expected);
        // Passing the same pointer as input and output must give the same ciphertext as separate
        // buffers.
        Bytes inPlace = plain;
        ASSERT_TRUE(xaes.AESEncBuf(inPlace.data(), length, inPlace.data(), k.data(), iv.data()));
        EXPECT_EQ(inPlace, expected);

        ASSERT_TRUE(xaes.AESDecBuf(expected.data(), length, out.data(), k.data(), iv.data()));
        EXPECT_EQ(out, plain);
        // In-place CBC decryption overwrites each ciphertext block with plaintext. Yet the next
        // block needs that ciphertext as its vector, so this matches only if the chaining value is
        // still available when it is used.
        ASSERT_TRUE(xaes.AESDecBuf(inPlace.data(), length, inPlace.data(), k.data(), iv.data()));
        EXPECT_EQ(inPlace, plain);
    }
}

// The fixture is instantiated for every combination of code path and key size, each named by
// pathAndKeyName.
INSTANTIATE_TEST_SUITE_P(PathsAndKeys, CipherAgainstOpenSsl, testing::everyPathAndKeySize(),
                         testing::pathAndKeyName);

// Zero, and any length that is not a multiple of 16, must make both calls return false and leave
// the 0xAA filler in the output untouched.
TEST(CipherBuffer, LengthsThatAreNotWholeBlocksWriteNothing) {
    TXAes xaes;
    const Bytes key(16, 7), iv(16, 9), in(48, 1);
    for (unsigned length : {0u, 1u, 15u, 17u, 31u, 47u}) {
        SCOPED_TRACE(length);
        Bytes out(48, 0xAA);
        EXPECT_FALSE(xaes.AESEncBuf(in.data(), length, out.data(), key.data(), iv.data()));
        EXPECT_FALSE(xaes.AESDecBuf(in.data(), length, out.data(), key.data(), iv.data()));
        EXPECT_EQ(out, Bytes(48, 0xAA));
    }
}

// For a single block, CBC reduces to block-encrypting the plaintext XOR the vector, so the
// expected value is built exactly that way.
TEST(CipherBuffer, OneBlockIsTheBlockCipherOfPlaintextXorVector) {
    TXAes xaes;
    std::mt19937 rng(5);
    const Bytes key = testing::randomBytes(rng, 16), iv = testing::randomBytes(rng, 16),
                plain = testing::randomBytes(rng, 16);
    Bytes mixed(16), expected(16), out(16);
    std::transform(plain.begin(), plain.end(), iv.begin(), mixed.begin(), std::bit_xor<>());
    ASSERT_TRUE(xaes.AESEncBlk(mixed.data(), expected.data(), key.data()));
    ASSERT_TRUE(xaes.AESEncBuf(plain.data(), 16, out.data(), key.data(), iv.data()));
    EXPECT_EQ(out, expected);
}

// 160 bytes make ten blocks. Encrypting the first six blocks and then the last four, with bytes 80
// to 95 (the sixth ciphertext block) as the vector, must match one 160-byte call. The vector
// buffer stays unchanged, so a caller continues a chain by pointing at the last block.
TEST(CipherBuffer, VectorIsNotWrittenBackSoChainsContinueFromTheLastBlock) {
    TXAes xaes;
    std::mt19937 rng(6);
    const Bytes key = testing::randomBytes(rng, 16), iv = testing::randomBytes(rng, 16),
                plain = testing::randomBytes(rng, 160);
    Bytes whole(160), parts(160);
    ASSERT_TRUE(xaes.AESEncBuf(plain.data(), 160, whole.data(), key.data(), iv.data()));

    Bytes vector = iv;
    ASSERT_TRUE(xaes.AESEncBuf(plain.data(), 96, parts.data(), key.data(), vector.data()));
    EXPECT_EQ(vector, iv);
    ASSERT_TRUE(xaes.AESEncBuf(plain.data() + 96, 64, parts.data() + 96, key.data(), parts.data() + 80));
    EXPECT_EQ(parts, whole);

    Bytes back(160);
    // Decryption is split after five blocks. The second half takes ciphertext bytes 64 to 79, the
    // fifth block, as its vector.
    ASSERT_TRUE(xaes.AESDecBuf(whole.data(), 80, back.data(), key.data(), vector.data()));
    EXPECT_EQ(vector, iv);
    ASSERT_TRUE(xaes.AESDecBuf(whole.data() + 80, 80, back.data() + 80, key.data(), whole.data() + 64));
    EXPECT_EQ(back, plain);
}

}  // namespace
}  // namespace cipher
