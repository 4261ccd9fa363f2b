/*
 * Tests how firmware packages are opened. The loader refuses keys of the wrong length before
 * opening anything. decryptPackage sorts every corrupt package into its own PackageResult and
 * returns no plaintext for any of them, and readPackage gives the same verdict for bytes in memory
 * as for a file. The decrypted listing text is split into lines at CR, LF, CRLF and at the first
 * NUL. Line readers then take hex pairs at fixed character positions and throw a ConversionError
 * that names the text they read. Packages are built here with the same cipher and container code
 * the loader reads.
 */
#include "firmware/firmware_listing.h"
#include "firmware/hex_pair.h"
#include "firmware/package_loader.h"

#include "cipher/Xaes.h"
#include "cipher/container.h"
#include "cipher/package_key.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace servoprog {
namespace {

using Lines = std::vector<std::string>;

TEST(LoadFirmwareListing, RefusesAKeyTheCipherCannotTake) {
    // Every one of these key sizes throws PackageKeyError. With a 24-byte key, the same missing
    // file gives CannotOpen instead, which shows the key check comes before the file is opened.
    for (std::size_t size : {0, 8, 15, 17, 33}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> key(size, 0x5A);
        EXPECT_THROW(LoadFirmwareListing("no-such-package.sfw", key), cipher::PackageKeyError);
    }
    const std::vector<std::uint8_t> key(24, 0x5A);
    EXPECT_EQ(LoadFirmwareListing("no-such-package.sfw", key).result, PackageResult::CannotOpen)
        << "a missing package cannot be opened";
}

using Bytes = std::vector<std::uint8_t>;

Bytes packageKey() { return {cipher::kFirmwarePackageKey.begin(), cipher::kFirmwarePackageKey.end()}; }

// Encrypts text into the container format under the given key. Sealing with a different key gives
// a package that the loader reports as WrongHeader.
Bytes seal(const std::string& text, const Bytes& key = packageKey()) {
    cipher::aes_ctx ctx{};
    cipher::TXAes::aes_enc_key(key.data(), static_cast<unsigned>(key.size()), ctx);
    cipher::container::MemoryInput in({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    Bytes sealed;
    cipher::container::VectorOutput out(sealed);
    EXPECT_TRUE(cipher::container::encrypt(ctx, in, static_cast<std::int64_t>(text.size()), out));
    return sealed;
}

// A header block naming `length` (signed, little-endian) under the package key.
Bytes headerNaming(std::int32_t length) {
    // The 16-byte header holds the length in its first four bytes, and the rest is filled with
    // 'x'. It is encrypted as one block, with no body.
    Bytes header(16, 'x');
    // The length is stored little-endian as its 32-bit pattern, so -16 becomes F0 FF FF FF.
    for (int i = 0; i < 4; ++i) header[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(length) >> (8 * i));
    Bytes block(16);
    cipher::TXAes().AESEncBlk(header.data(), block.data(), packageKey().data());
    return block;
}

// Pads the header with body bytes of 0x11 to reach a chosen total size. These bytes are never a
// valid body.
Bytes withBody(Bytes header, std::size_t bodyBytes) {
    header.resize(header.size() + bodyBytes, 0x11);
    return header;
}

class DecryptPackageTest : public testing_support::TempDir {};

// Every way a package can be corrupt is told apart, and none gives a byte of
// plaintext.
TEST_F(DecryptPackageTest, TellsEveryCorruptPackageApart) {
    const std::string listing = "@1A2B\n:02001000AA55EF\n:02001000AA55EF\n";
    const Bytes sound = seal(listing);
    Bytes otherKey = packageKey();
    otherKey[0] = 0x5B;
    Bytes negative = headerNaming(-16);
    // Padded to two whole blocks so that the negative length is the only fault left.
    negative.resize(32, 0);
    const struct {
        const char* name;
        Bytes package;
        PackageResult result;
    } cases[] = {
        {"sound", sound, PackageResult::Decrypted},
        {"another key", seal(listing, otherKey), PackageResult::WrongHeader},
        {"shorter than a header", Bytes(sound.begin(), sound.begin() + 15), PackageResult::WrongHeader},
        {"empty", {}, PackageResult::WrongHeader},
        {"a negative length", negative, PackageResult::NegativeLength},
        {"size not whole blocks", Bytes(sound.begin(), sound.end() - 1), PackageResult::WrongSize},
        {"smaller than its length", withBody(headerNaming(200), 48), PackageResult::WrongSize},
        // 48 bytes pass the size test for 40, but hold two of the three blocks.
        {"cut short of its length", withBody(headerNaming(40), 32), PackageResult::Truncated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = path("package.sfw");
        // All cases share one file name, so each case truncates and rewrites it.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.package.data()), static_cast<std::streamsize>(c.package.size()));
        // A package that is "smaller than its length" has 16 + 48 = 64 bytes against a stated
        // length of 200, so it fails the size test.
        const PackageDecrypt decrypted = decryptPackage(file, packageKey());
        EXPECT_EQ(decrypted.result, c.result) << describePackageResult(decrypted.result);
        if (c.result == PackageResult::Decrypted)
            EXPECT_EQ(std::string(decrypted.plaintext.begin(), decrypted.plaintext.end()), listing);
        else
            EXPECT_TRUE(decrypted.plaintext.empty());

        // The bytes of a chosen file, as a browser hands them over, obey the
        // file's rules; the fault names them as given.
        const ListingCheck fromFile = readPackage(file, packageKey());
        // Gives the same bytes with a display name, the way a browser hands over a chosen file.
        // Any fault names that display name rather than a path.
        const ListingCheck fromBytes = readPackage(c.package, "chosen.sfw", packageKey());
        if (c.result == PackageResult::Decrypted) {
            ASSERT_TRUE(std::holds_alternative<CheckedListing>(fromBytes));
            EXPECT_EQ(std::get<CheckedListing>(fromBytes).lines.size(), std::get<CheckedListing>(fromFile).lines.size());
        } else {
            ASSERT_TRUE(std::holds_alternative<PackageFault>(fromBytes));
            // The fault's message comes from decryptFaultLine for the same result, so a file and
            // in-memory bytes report a fault in the same words.
            EXPECT_STREQ(std::get<PackageFault>(fromBytes).what(), decryptFaultLine(c.result).c_str());
            EXPECT_EQ(std::get<PackageFault>(fromBytes).context(), "chosen.sfw");
            EXPECT_EQ(std::get<PackageFault>(fromFile).context(), file.string());
        }
    }
    EXPECT_EQ(decryptPackage(path("missing.sfw"), packageKey()).result, PackageResult::CannotOpen);
    // path("") is the temporary folder itself. Opening a folder is expected to give CannotOpen,
    // not NotRegular.
    EXPECT_EQ(decryptPackage(path(""), packageKey()).result, PackageResult::CannotOpen) << "a folder";
}

TEST(DescribePackageResult, EveryResultHasItsOwnWords) {
    std::set<std::string> seen;
    // insert() returns false in .second on a duplicate, so any two of the eight results that
    // shared a description would fail this test.
    for (PackageResult r : {PackageResult::Decrypted, PackageResult::CannotOpen, PackageResult::NotRegular,
                            PackageResult::TooLarge, PackageResult::WrongHeader, PackageResult::NegativeLength,
                            PackageResult::WrongSize, PackageResult::Truncated})
        EXPECT_TRUE(seen.insert(describePackageResult(r)).second) << describePackageResult(r);
}

TEST(PackageSizeFault, OnlyAboveTheLargestPackageTheLoaderReads) {
    // The limit is inclusive: exactly kMaxPackageBytes passes, and one byte more gives the
    // TooLarge line.
    EXPECT_EQ(packageSizeFault(0), "");
    EXPECT_EQ(packageSizeFault(kMaxPackageBytes), "");
    EXPECT_EQ(packageSizeFault(kMaxPackageBytes + 1), decryptFaultLine(PackageResult::TooLarge));
}

// The cases show these rules. CR, LF and CRLF each end a line, and "\n\r" counts as two ends, so
// it leaves an empty line. A final line end adds no empty line. Everything from the first NUL on
// is dropped.
TEST(SplitListing, BreaksAtEveryLineEndAndStopsAtNul) {
    const struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"a\n\n", {"a", ""}},
        {std::string("a\nb\0c\nd", 7), {"a", "b"}},
        {std::string("\0a", 2), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitListing(c.text).lines, c.lines) << '"' << c.text << '"';
}

// cutAtLine stays empty when only NULs follow the first NUL. Otherwise it gives the index of the
// line the NUL stands in. For example, "a\nb\n\0c" has two lines before the NUL, so the answer is
// 2. A lone CR ends a line here too, as "a\r\0c" giving 1 shows.
TEST(SplitListing, MarksWhereANulCutsMoreThanPadding) {
    const struct {
        std::string text;
        std::optional<std::size_t> cutAtLine;
    } cases[] = {
        {"a\nb", std::nullopt},
        {std::string("a\nb\0\0\0", 6), std::nullopt},
        {std::string("a\nb\0", 5), std::nullopt},
        {std::string("a\nb\0c", 6), 1},
        {std::string("a\nb\0\0\n", 7), 1},
        {std::string("a\nb\n\0c", 7), 2},
        {std::string("a\r\n\0c", 6), 1},
        {std::string("a\rb\r\0c", 6), 2},
        {std::string("a\r\0c", 4), 1},
        {std::string("\0c", 2), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitListing(c.text).cutAtLine, c.cutAtLine) << ::testing::PrintToString(c.text);
}

struct PairCase {
    std::string line;
    // Position is 1-based, and the pair is the character at that position and the one after it. So
    // position 2 of "@1A2B" reads "1A".
    std::size_t position;
    std::optional<int> value;  // none: the conversion fails
    std::string errorText;
};

// A pair with only one character left converts that single digit, as "@1A2" at position 4 gives
// 0x02. If nothing is left, or a non-hex character is read, it throws. The error text is "$"
// followed by exactly the characters that were read.
TEST(HexPair, ConvertsOneOrTwoDigitsAndNamesWhatItRead) {
    const PairCase cases[] = {
        {"@1A2B", 2, 0x1A, ""},     {"@1a2b", 4, 0x2B, ""},     {"@1A2", 4, 0x02, ""},
        {"xFF", 2, 0xFF, ""},       {"x0", 2, 0x00, ""},        {"@1A", 4, std::nullopt, "$"},
        {"", 2, std::nullopt, "$"}, {"@1 2B", 2, std::nullopt, "$1 "},
        {"@G1", 2, std::nullopt, "$G1"}, {"x-1", 2, std::nullopt, "$-1"},
    };
    for (const auto& c : cases) {
        if (c.value) {
            EXPECT_EQ(hexPair(c.line, c.position), *c.value) << c.line;
            continue;
        }
        try {
            hexPair(c.line, c.position);
            ADD_FAILURE() << c.line << " converted";
        } catch (const ConversionError& error) {
            EXPECT_EQ(std::string(error.what()), "'" + c.errorText + "' is not a valid integer value") << c.line;
            EXPECT_EQ(error.context(), c.errorText) << "what was read";
        }
    }
}

// Characters 2–3 give id1 and characters 4–5 give id2. The header counts as marked if "@" appears
// anywhere in the line, even at the end.
TEST(ReadHeaderLine, TakesCharactersTwoToFiveWhereverTheMarkStands) {
    const struct {
        std::string line;
        int id1, id2;
        bool marked;
    } cases[] = {
        {"@1A2B", 0x1A, 0x2B, true},
        {"@1a2b", 0x1A, 0x2B, true},
        {"X1A2B@", 0x1A, 0x2B, true},
        {"@1A2", 0x1A, 0x02, true},
        {"X1A2B", 0x1A, 0x2B, false},
    };
    for (const auto& c : cases) {
        const HeaderLine header = readHeaderLine(c.line);
        EXPECT_EQ(header.id1, c.id1) << c.line;
        EXPECT_EQ(header.id2, c.id2) << c.line;
        EXPECT_EQ(header.marked, c.marked) << c.line;
    }
}

TEST(ReadHeaderLine, ConvertsPairsBeforeLookingForTheMark) {
    EXPECT_THROW(readHeaderLine("@1A"), ConversionError);
    // Characters 2–3 of "1G2B" are "G2", which fails to convert before the mark is ever looked
    // for.
    EXPECT_THROW(readHeaderLine("1G2B"), ConversionError);  // no "@", still an error
}

TEST(ReadEraseLine, ReadsBothPairsAndALoneFourthCharacter) {
    // A "$" anywhere in the line makes it an erase line.
    EXPECT_TRUE(isEraseLine("$0102"));
    EXPECT_TRUE(isEraseLine("@1A2B$"));
    EXPECT_FALSE(isEraseLine(":0300300002337A1E"));
    EXPECT_EQ(readEraseLine("$0102"), (std::array<std::uint8_t, 2>{0x01, 0x02}));
    // The second value is read from position 4. A single fourth character still converts, but
    // "$01" has nothing there, so it throws.
    EXPECT_EQ(readEraseLine("$012"), (std::array<std::uint8_t, 2>{0x01, 0x02}));
    EXPECT_THROW(readEraseLine("$01"), ConversionError);
}

// A line counts as a data record when it has a ":" anywhere, at least 9 characters, and "00" at
// characters 8–9. ":00000001FF" has "01" there, so it is not a data record.
TEST(DataRecordLine, OnlyTypeZeroRecordsCount) {
    const struct {
        std::string line;
        bool record;
    } cases[] = {
        {":10010000214601360121470136007EFE09D2190140", true},
        {":00000001FF", false},
        {":020000040000FA", false},
        {":0300300", false},  // shorter than 9 characters
        {"0300300000", false},  // no ":"
        {"$0102:0000", true},  // ":" anywhere, "00" at 8-9
    };
    for (const auto& c : cases) EXPECT_EQ(isDataRecordLine(c.line), c.record) << c.line;
}

TEST(ReadRecordBytes, ReadsPairsFromTheSecondCharacterDroppingAnOddLast) {
    // After the first character, 43 characters leave 42, which is 21 pairs. A 44th character would
    // be a lone one and is dropped.
    const std::string line43 = ":10010000214601360121470136007EFE09D2190140";
    const std::vector<std::uint8_t> expected = {0x10, 0x01, 0x00, 0x00, 0x21, 0x46, 0x01, 0x36, 0x01, 0x21, 0x47,
                                                0x01, 0x36, 0x00, 0x7E, 0xFE, 0x09, 0xD2, 0x19, 0x01, 0x40};
    EXPECT_EQ(readRecordBytes(line43), expected);
    EXPECT_EQ(readRecordBytes(line43 + "Z"), expected);  // 44 characters: still 21 pairs
    // The ":" may stand anywhere; pairs still start at character 2.
    EXPECT_EQ(readRecordBytes("x0100000007F8:"), (std::vector<std::uint8_t>{0x01, 0x00, 0x00, 0x00, 0x07, 0xF8}));
}

TEST(ReadRecordBytes, StopsAtTheFirstMalformedPair) {
    try {
        // The pairs read are 10, 01, 00, 00, 21, and then "G6" throws, so the error names "$G6".
        readRecordBytes(":1001000021G6");
        FAIL() << "converted";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), "'$G6' is not a valid integer value");
    }
}

}  // namespace
}  // namespace servoprog
