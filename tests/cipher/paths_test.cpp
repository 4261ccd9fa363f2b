// The two implementations of AES against each other, and how one is chosen.
#include "cipher/Xaes.h"
#include "cipher/aes_backend.h"
#include "cipher/package_key.h"
#include "paths.h"
#include "reference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace cipher {
namespace {

using core::Path;
using testing::Bytes;

class CipherPathsAgree : public ::testing::TestWithParam<int> {
protected:
    CipherPathsAgree() { xaes.SetKeyLen(GetParam()); }
    void SetUp() override {
        if (!core::pathAvailable(Path::Hardware)) GTEST_SKIP() << "this build or CPU has no AES instructions";
    }
    void TearDown() override { core::selectPath(previous_); }
    void on(Path path) { ASSERT_TRUE(core::selectPath(path)); }
    Bytes key() { return testing::randomBytes(rng, static_cast<std::size_t>(GetParam())); }

    std::mt19937 rng{static_cast<unsigned>(GetParam()) * 7};
    TXAes xaes;

private:
    Path previous_ = core::activePath();
};

// Equal schedules mean a record set up on one path can be used on the other,
// as happens when the path changes between the setup and the blocks.
TEST_P(CipherPathsAgree, KeySchedulesAreTheSameBytes) {
    for (int i = 0; i < 100; ++i) {
        const Bytes k = key();
        aes_ctx table[2], hardware[2];
        std::memset(table, 0, sizeof table);
        std::memset(hardware, 0, sizeof hardware);
        on(Path::Table);
        ASSERT_EQ(TXAes::aes_enc_key(k.data(), k.size(), table[0]), 1);
        ASSERT_EQ(TXAes::aes_dec_key(k.data(), k.size(), table[1]), 1);
        on(Path::Hardware);
        ASSERT_EQ(TXAes::aes_enc_key(k.data(), k.size(), hardware[0]), 1);
        ASSERT_EQ(TXAes::aes_dec_key(k.data(), k.size(), hardware[1]), 1);
        for (int d = 0; d < 2; ++d) {
            SCOPED_TRACE(d == 0 ? "encryption" : "decryption");
            ASSERT_EQ(hardware[d].rounds, table[d].rounds);
            EXPECT_EQ(hardware[d].blockLength, table[d].blockLength);
            const std::size_t words = 4 * (table[d].rounds + 1);
            ASSERT_TRUE(std::equal(table[d].schedule, table[d].schedule + words, hardware[d].schedule));
        }
    }
}

// What one path encrypts the other decrypts, in place and apart, for random
// lengths: blocks, CBC buffers and the container.
TEST_P(CipherPathsAgree, EachUndoesWhatTheOtherDid) {
    testing::TempDir dir;
    std::uniform_int_distribution<unsigned> anyCount(1, 200);
    for (const auto& [encrypting, decrypting] : {std::pair{Path::Table, Path::Hardware},
                                                std::pair{Path::Hardware, Path::Table}}) {
        SCOPED_TRACE(testing::pathName(encrypting) + " then " + testing::pathName(decrypting));
        for (int i = 0; i < 10; ++i) {
            const Bytes k = key(), iv = testing::randomBytes(rng, 16);
            const unsigned length = 16 * anyCount(rng);
            SCOPED_TRACE(length);
            const Bytes plain = testing::randomBytes(rng, length);

            on(encrypting);
            Bytes apart(length), inPlace = plain, block(16);
            ASSERT_TRUE(xaes.AESEncBuf(plain.data(), length, apart.data(), k.data(), iv.data()));
            ASSERT_TRUE(xaes.AESEncBuf(inPlace.data(), length, inPlace.data(), k.data(), iv.data()));
            ASSERT_TRUE(xaes.AESEncBlk(plain.data(), block.data(), k.data()));
            testing::writeFile(dir / "plain", plain);
            ASSERT_TRUE(xaes.AESEncFile(dir / "plain", dir / "package", k.data()));

            on(decrypting);
            Bytes out(length);
            ASSERT_TRUE(xaes.AESDecBuf(apart.data(), length, out.data(), k.data(), iv.data()));
            EXPECT_EQ(out, plain);
            ASSERT_TRUE(xaes.AESDecBuf(inPlace.data(), length, inPlace.data(), k.data(), iv.data()));
            EXPECT_EQ(inPlace, plain);
            ASSERT_TRUE(xaes.AESDecBlk(block.data(), block.data(), k.data()));
            EXPECT_TRUE(std::equal(block.begin(), block.end(), plain.begin()));
            Bytes unpacked;
            ASSERT_EQ(xaes.decryptContainer(testing::readFile(dir / "package"), k.data(), unpacked), kDecrypted);
            EXPECT_EQ(unpacked, plain);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KeySizes, CipherPathsAgree, ::testing::Values(16, 24, 32));

// Also run by ctest with SERVOPROG_CIPHER=table (cipher_tests_table_forced).
TEST(CipherPath, HardwareWhereThereIsOneUnlessTheEnvironmentSaysTable) {
    const char* forced = std::getenv("SERVOPROG_CIPHER");
    const bool table = forced != nullptr && std::string_view(forced) == "table";
    const bool hardware = core::pathAvailable(Path::Hardware);
    EXPECT_EQ(core::activePath(), table || !hardware ? Path::Table : Path::Hardware);

    const Path before = core::activePath();
    EXPECT_EQ(core::selectPath(Path::Hardware), hardware);
    EXPECT_EQ(core::activePath(), hardware ? Path::Hardware : before);
    EXPECT_TRUE(core::selectPath(Path::Table));
    EXPECT_EQ(core::activePath(), Path::Table);
    core::selectPath(before);
}

// No path is selected here: the package is decrypted on the one the process
// chose at its start, which under SERVOPROG_CIPHER=table is the fallback of
// a CPU without the AES instructions.
TEST(CipherPath, ThePathChosenAtTheStartDecryptsAKnownPackage) {
    // The listing "@1A2B\r\n:02001000AA55EF\r\n:00000001FF\r\n" (37 bytes) in the
    // container, encrypted by the openssl command line with the package key.
    const std::string packageHex =
        "613F3613370A1C02272656BA0AD468C6"
        "49C566980A941CBCFD13D8490FFC0B3C65AB51204ACD5DEBBC7CF4699F1CB341F29E0977E7363931996BF84E47097831";
    Bytes package(packageHex.size() / 2);
    ASSERT_TRUE(TXAes::StrToHex(packageHex.data(), static_cast<int>(packageHex.size()), package.data(),
                                static_cast<int>(package.size())));
    const bool hardware = core::pathAvailable(Path::Hardware);
    EXPECT_EQ(core::activePath(), hardware ? Path::Hardware : Path::Table);

    TXAes xaes;
    Bytes listing;
    ASSERT_EQ(xaes.decryptContainer(package, kFirmwarePackageKey.data(), listing), kDecrypted);
    const std::string expected = "@1A2B\r\n:02001000AA55EF\r\n:00000001FF\r\n";
    EXPECT_EQ(std::string(listing.begin(), listing.end()), expected);
}

// Both paths are built from the same templates. Were the linker to merge
// their instances, "Table" would quietly run the AES instructions as well,
// and every check above would pass while CPUs without them crash.
TEST(CipherPath, EachPathRunsCodeOfItsOwn) {
    const core::Backend* hardware = core::hardwareBackend();
    if (hardware == nullptr) GTEST_SKIP() << "this build or CPU has no AES instructions";
    const core::Backend& table = core::kTableBackend;
    EXPECT_NE(table.expandEncryptKey, hardware->expandEncryptKey);
    EXPECT_NE(table.expandDecryptKey, hardware->expandDecryptKey);
    EXPECT_NE(table.encryptBlock, hardware->encryptBlock);
    EXPECT_NE(table.decryptBlock, hardware->decryptBlock);
    EXPECT_NE(table.cbcEncrypt, hardware->cbcEncrypt);
    EXPECT_NE(table.cbcDecrypt, hardware->cbcDecrypt);
}

}  // namespace
}  // namespace cipher
