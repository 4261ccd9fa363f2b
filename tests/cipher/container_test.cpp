// The encrypted file container: AESEncFile, AESDecFile and decryptContainer.
#include "cipher/Xaes.h"
#include "paths.h"
#include "reference.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <set>
#include <vector>

namespace cipher {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

// The key every container in the case table is made with; kOtherKey differs from it in every byte,
// for the wrong-key case.
const Bytes kKey(16, 0x5A);
const Bytes kOtherKey(16, 0xA5);

// Seeds the generator with the length itself, so the file and memory variants of a case start from
// the same generator state.
Bytes plaintextOf(std::size_t n) {
    std::mt19937 rng(static_cast<unsigned>(n));
    return testing::randomBytes(rng, n);
}

// A container holding `length` in its header and nothing else.
Bytes headerOnly(std::int32_t length) {
    // Bytes 0 to 3 get the length little-endian and the other twelve stay 'x'; -5 becomes FB FF FF
    // FF. The block is encrypted alone under ECB with kKey, as a header is.
    Bytes header(16, 'x');
    for (int i = 0; i < 4; ++i) header[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(length) >> (8 * i));
    return testing::openssl(testing::Mode::Ecb, true, kKey, {}, header);
}

// The container with its header block replaced by `header` (16 bytes) under kKey.
std::function<Bytes(Bytes)> headerRecordOf(Bytes header) {
    // The returned function overwrites the first 16 bytes of a container with the encrypted header
    // and leaves the body blocks as they were; the container must hold at least 16 bytes.
    return [header](Bytes c) {
        const Bytes block = testing::openssl(testing::Mode::Ecb, true, kKey, {}, header);
        std::copy(block.begin(), block.end(), c.begin());
        return c;
    };
}

// A plain header with length 20 in bytes 0 to 3, zeros elsewhere, and 'x' only at the given
// positions; {4, 5} gives 14 00 00 00 78 78 followed by ten zeros.
Bytes fillerAt(std::initializer_list<std::size_t> positions) {
    Bytes header{20, 0, 0, 0};
    header.resize(16, 0);
    for (std::size_t p : positions) header[p] = 'x';
    return header;
}

// One row of the table: plainLength bytes are packed with kKey, changed by alter, then decrypted
// with *key.
struct ContainerCase {
    const char* name;
    std::size_t plainLength;
    std::function<Bytes(Bytes)> alter;  // applied to the container made with kKey
    const Bytes* key;                   // key given to the decryption
    // Expected return of decryptContainer and of AESDecFile alike.
    int result;
    std::size_t kept;  // leading plaintext bytes expected in the destination
};

// Lets gtest show a case by its name in failure messages instead of dumping its bytes.
void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.name; }

Bytes unchanged(Bytes c) { return c; }
// Keeps the first n bytes; n must not exceed the container's size, since the iterator is not
// clamped.
std::function<Bytes(Bytes)> cutTo(std::size_t n) {
    return [n](Bytes c) { return Bytes(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(n)); };
}
// Adds n bytes of 0xEE after the body; append(32) adds two whole blocks, and append(1) makes the
// size no multiple of 16.
std::function<Bytes(Bytes)> append(std::size_t n) {
    return [n](Bytes c) {
        c.resize(c.size() + n, 0xEE);
        return c;
    };
}

// A container is a 16-byte header plus the body rounded up to whole blocks. With 40 bytes that is
// 16 + 48 = 64; cut to 48, two body blocks remain, and their 32 bytes are expected. With 10000
// bytes it is 10016; cut to 10000, 9984 body bytes remain.
const ContainerCase kCases[] = {
    {"Empty", 0, unchanged, &kKey, kDecrypted, 0},
    {"TwentyBytes", 20, unchanged, &kKey, kDecrypted, 20},
    {"ManyChunks", 10000, unchanged, &kKey, kDecrypted, 10000},
    {"WholeBlocksAfterTheBodyIgnored", 20, append(32), &kKey, kDecrypted, 20},
    {"OnlyFillerBytesFourAndFiveCount", 20, headerRecordOf(fillerAt({4, 5})), &kKey, kDecrypted, 20},
    {"FillerByteFiveMissing", 20, headerRecordOf(fillerAt({4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})), &kKey,
     kWrongHeader, 0},
    {"AnotherKey", 20, unchanged, &kOtherKey, kWrongHeader, 0},
    {"ShorterThanAHeader", 20, cutTo(5), &kKey, kWrongHeader, 0},
    {"NothingAtAll", 20, cutTo(0), &kKey, kWrongHeader, 0},
    {"SizeNotAMultipleOfSixteen", 20, append(1), &kKey, kWrongSize, 0},
    {"SmallerThanTheLength", 100, cutTo(64), &kKey, kWrongSize, 0},
    {"CutAfterTheSecondBodyBlock", 40, cutTo(48), &kKey, kTruncated, 32},
    {"CutAfterTheHeader", 16, cutTo(16), &kKey, kTruncated, 0},
    {"CutInTheLastBlocksOfALongBody", 10000, cutTo(10000), &kKey, kTruncated, 9984},
    {"NegativeLength", 0, [](Bytes) { return headerOnly(-5); }, &kKey, kDecrypted, 0},
};

// Each case runs twice, the bool choosing decryptContainer in memory or AESDecFile on disk, so
// both entry points must give the same result and output.
class CipherContainerCases : public ::testing::TestWithParam<std::tuple<ContainerCase, bool>> {};

TEST_P(CipherContainerCases, ResultAndWhatIsLeftInTheDestination) {
    const auto& [c, inMemory] = GetParam();
    const Bytes plain = plaintextOf(c.plainLength);
    // The container is always made with kKey; only the key given to the decryption varies.
    const Bytes container = c.alter(testing::referenceContainer(kKey, plain));
    // The first c.kept bytes of the plaintext, empty when nothing must be left.
    const Bytes expected(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(c.kept));
    TXAes xaes;
    if (inMemory) {
        Bytes out{1, 2, 3};  // replaced, not appended to
        EXPECT_EQ(xaes.decryptContainer(container, c.key->data(), out), c.result);
        EXPECT_EQ(out, expected);
    } else {
        testing::TempDir dir;
        testing::writeFile(dir / "in.sfw", container);
        testing::writeFile(dir / "out", Bytes(7, 1));  // emptied, not appended to
        EXPECT_EQ(xaes.AESDecFile(dir / "in.sfw", dir / "out", c.key->data()), c.result);
        EXPECT_EQ(testing::readFile(dir / "out"), expected);
    }
}

// Names the cases like "TwentyBytes_Memory" and "TwentyBytes_File".
INSTANTIATE_TEST_SUITE_P(FileAndMemory, CipherContainerCases,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).name) +
                                    (std::get<1>(param.param) ? "_Memory" : "_File");
                         });

// Runs once per AES path and key size, with the path selected for the body by the fixture.
class CipherContainerAgainstOpenSsl : public testing::OnPathWithKeySize {};

TEST_P(CipherContainerAgainstOpenSsl, SameBytesBothWays) {
    // Seeded by the key length, so each key size draws its own keys and random lengths.
    std::mt19937 rng(static_cast<unsigned>(keyLen()));
    TXAes xaes;
    xaes.SetKeyLen(keyLen());
    testing::TempDir dir;
    // Around the 4096-byte runs the container reads and writes, and random.
    std::vector<std::size_t> lengths{0, 1, 15, 16, 17, 20, 4095, 4096, 4097, 9000};
    std::uniform_int_distribution<std::size_t> anyLength(0, 20000);
    // Adds four random lengths between 0 and 20000.
    for (int i = 0; i < 4; ++i) lengths.push_back(anyLength(rng));
    for (std::size_t length : lengths) {
        SCOPED_TRACE(length);
        const Bytes key = testing::randomBytes(rng, static_cast<std::size_t>(keyLen()));
        const Bytes plain = testing::randomBytes(rng, length);
        const Bytes reference = testing::referenceContainer(key, plain);
        testing::writeFile(dir / "plain", plain);

        ASSERT_TRUE(xaes.AESEncFile(dir / "plain", dir / "ours.sfw", key.data()));
        const Bytes ours = testing::readFile(dir / "ours.sfw");
        // Header block plus body rounded up to whole blocks: 20 bytes give 16 + 32 = 48, and 0
        // bytes give just 16.
        EXPECT_EQ(ours.size(), 16 + (length + 15) / 16 * 16);
        EXPECT_EQ(ours, reference);

        // The reference container is decrypted through both the file and the memory entry points,
        // so each is checked on bytes it did not make.
        testing::writeFile(dir / "theirs.sfw", reference);
        ASSERT_EQ(xaes.AESDecFile(dir / "theirs.sfw", dir / "back", key.data()), kDecrypted);
        EXPECT_EQ(testing::readFile(dir / "back"), plain);
        Bytes back;
        ASSERT_EQ(xaes.decryptContainer(reference, key.data(), back), kDecrypted);
        EXPECT_EQ(back, plain);
    }
}

INSTANTIATE_TEST_SUITE_P(PathsAndKeys, CipherContainerAgainstOpenSsl, testing::everyPathAndKeySize(),
                         testing::pathAndKeyName);

TEST(CipherContainer, LastBlockIsFilledWithZerosBeforeChaining) {
    testing::TempDir dir;
    const Bytes plain = plaintextOf(20);
    testing::writeFile(dir / "plain", plain);
    testing::writeFile(dir / "out.sfw", Bytes(100, 1));  // emptied, not overwritten in place
    TXAes xaes;
    ASSERT_TRUE(xaes.AESEncFile(dir / "plain", dir / "out.sfw", kKey.data()));
    const Bytes container = testing::readFile(dir / "out.sfw");
    // 20 bytes round up to two blocks: 16 + 32 = 48.
    ASSERT_EQ(container.size(), 48u);

    const Bytes zero(16, 0);
    Bytes body(32);
    // The body is decrypted alone as CBC with a zero vector. Matching the plaintext padded with
    // twelve zeros shows that the last block was zero-filled and that the chain started from a
    // zero vector.
    ASSERT_TRUE(xaes.AESDecBuf(container.data() + 16, 32, body.data(), kKey.data(), zero.data()));
    Bytes expected = plain;
    expected.resize(32, 0);
    EXPECT_EQ(body, expected);
}

TEST(CipherContainer, FilesThatCannotBeOpenedCreateNoDestination) {
    testing::TempDir dir;
    testing::writeFile(dir / "plain", Bytes(20, 3));
    fs::create_directory(dir / "folder");
    TXAes xaes;
    ASSERT_TRUE(xaes.AESEncFile(dir / "plain", dir / "in.sfw", kKey.data()));
    struct Case {
        const char* source;       // for the decryption; the encryption reads "plain" instead of "in.sfw"
        const char* destination;  // checked not to exist afterwards, unless it is "folder"
    };
    // The cases are a missing source, a directory as source, a destination in a directory that
    // does not exist, and a directory as destination.
    for (const auto& [source, destination] : {Case{"missing", "out"}, Case{"folder", "out"},
                                              Case{"in.sfw", "no/out"}, Case{"in.sfw", "folder"}}) {
        SCOPED_TRACE(std::string(source) + " -> " + destination);
        EXPECT_EQ(xaes.AESDecFile(dir / source, dir / destination, kKey.data()), kCannotOpen);
        // The encryption gets the plaintext instead of the container, so its failure comes from
        // the same bad path and not from the source's content.
        const std::string plainSource = std::string(source) == "in.sfw" ? "plain" : source;
        EXPECT_FALSE(xaes.AESEncFile(dir / plainSource, dir / destination, kKey.data()));
        if (std::string(destination) == "folder")
            EXPECT_TRUE(fs::is_empty(dir / "folder"));
        else
            EXPECT_FALSE(fs::exists(dir / destination));
    }
    // A failed call must not create the missing parent directory either.
    EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST(CipherContainer, SourceAndDestinationBeingOneFileLosesNothing) {
    testing::TempDir dir;
    const Bytes plain = plaintextOf(40);
    testing::writeFile(dir / "plain", plain);
    // The link gives one file two names, so the paths differ while the file is the same.
    fs::create_symlink(dir / "plain", dir / "alias");
    TXAes xaes;
    // Packing a file onto itself must be refused. Reading back the unchanged plaintext shows that
    // the source was not emptied before it was read.
    EXPECT_FALSE(xaes.AESEncFile(dir / "plain", dir / "alias", kKey.data()));
    EXPECT_EQ(testing::readFile(dir / "plain"), plain);

    const Bytes container = testing::referenceContainer(kKey, plain);
    testing::writeFile(dir / "in.sfw", container);
    // The same path on both sides must likewise be refused and leave the container as it was.
    EXPECT_EQ(xaes.AESDecFile(dir / "in.sfw", dir / "in.sfw", kKey.data()), kCannotOpen);
    EXPECT_EQ(testing::readFile(dir / "in.sfw"), container);
}

// A full disk must not pass for success.
TEST(CipherContainer, FailedWritesAreReported) {
    testing::TempDir dir;
    testing::writeFile(dir / "plain", plaintextOf(100));
    TXAes xaes;
    // /dev/full opens but fails every write for lack of space, so both directions must report
    // failure.
    EXPECT_FALSE(xaes.AESEncFile(dir / "plain", "/dev/full", kKey.data()));
    ASSERT_TRUE(xaes.AESEncFile(dir / "plain", dir / "in.sfw", kKey.data()));
    EXPECT_EQ(xaes.AESDecFile(dir / "in.sfw", "/dev/full", kKey.data()), kWriteFailed);
}

// The header holds the length in 32 signed bits; a longer source is refused
// rather than packed under a wrong length. The file is sparse.
TEST(CipherContainer, SourceTooLongForTheHeaderIsRefused) {
    testing::TempDir dir;
    const fs::path big = dir / "big";
    testing::writeFile(big, Bytes{});
    // An empty file is grown to 2^31 bytes, one past the largest signed 32-bit length of
    // 2147483647; resize_file makes it sparse, so no 2 GiB are written.
    fs::resize_file(big, std::uintmax_t{1} << 31);
    TXAes xaes;
    EXPECT_FALSE(xaes.AESEncFile(big, dir / "out.sfw", kKey.data()));
    // A refused source leaves no destination behind.
    EXPECT_FALSE(fs::exists(dir / "out.sfw"));
}

TEST(CipherContainer, GetFileSizeKeepsThePosition) {
    testing::TempDir dir;
    testing::writeFile(dir / "f", Bytes(37, 1));
    std::FILE* f = std::fopen((dir / "f").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Starting at offset 5 shows that the result is the whole file's 37 bytes, not the 32 after
    // the position, and that the position is restored.
    ASSERT_EQ(std::fseek(f, 5, SEEK_SET), 0);
    EXPECT_EQ(TXAes::GetFileSize(f), 37);
    EXPECT_EQ(std::ftell(f), 5);
    std::fclose(f);
}

}  // namespace
}  // namespace cipher
