/*
 * Tests the package listing checker. splitListing cuts the package text into lines. checkListing
 * turns those lines into a ListingCheck, which holds either a CheckedListing or a PackageFault
 * with a kind, a zero-based line number and a message. checkBootId compares an already checked
 * listing with a bootloader's boot id. A parameterized table fixes which texts pass and the exact
 * fault for each that does not, including how NUL and control bytes are handled. Two more tests
 * look at the per-line erase and data entries of a passing listing and at the later boot id check.
 */
#include "firmware/package_check.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <variant>
#include <vector>
#include <string>

namespace servoprog {
namespace {

struct CheckCase {
    const char* name;
    std::string text;
    // With no value, checkListing compares no boot id; the "GoodWithoutBootId" case passes this
    // way with the same text that "OtherServo" fails with an id.
    std::optional<BootId> bootId;
    // Expected fault; an empty message means the package passes.
    ErrorKind kind;
    std::size_t line;
    std::string message;
};

// Gives gtest the case name to print for a failing parameter, so a failure names its row in the
// table.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

// A passing listing with CRLF endings: a header with boot id 1A2B, an erase line, a data record
// and an end-of-file record.
const std::string kGood = "@1A2B\r\n$0102\r\n:10010000214601360121470136007EFE09D2190140\r\n:00000001FF\r\n";

class CheckListingTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckListingTest, NamesTheLineAndTheFault) {
    const CheckCase& c = GetParam();
    // The text is split first and the lines are then checked, the same path the tests below use.
    const ListingCheck checked = checkListing(splitListing(c.text), c.bootId);
    const PackageFault* fault = std::get_if<PackageFault>(&checked);
    if (c.message.empty()) {
        // The streamed text is only evaluated when the expectation fails, that is when fault is
        // non-null, so fault->what() never runs on a null pointer.
        EXPECT_FALSE(fault) << fault->what();
        return;
    }
    // The assertion stops the test when no fault came, so the dereferences below need no further
    // guard.
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind(), c.kind);
    EXPECT_EQ(fault->line(), c.line);
    EXPECT_EQ(std::string(fault->what()), c.message);
}

// Passing rows still need a kind and a line to fill the struct; they carry kBad and 0, which the
// test ignores while the message is empty.
constexpr auto kBad = ErrorKind::BadLine;
constexpr auto kWrong = ErrorKind::WrongServo;

INSTANTIATE_TEST_SUITE_P(
    Packages, CheckListingTest,
    ::testing::Values(
        CheckCase{"Good", kGood, BootId{0x1A, 0x2B}, kBad, 0, ""},
        CheckCase{"GoodWithoutBootId", kGood, std::nullopt, kBad, 0, ""},
        CheckCase{"SeventeenDataBytes", "@0000\n:11002000000102030405060708090A0B0C0D0E0F1047", std::nullopt, kBad, 0,
                  ""},
        CheckCase{"Empty", "", BootId{}, kBad, 0, "Bad package, line 0: the package holds no header line"},
        CheckCase{"HeaderWithoutMark", "1A2B\n$0102", std::nullopt, kBad, 0,
                  "Bad package, line 0: the header line has no \"@\""},
        CheckCase{"HeaderPairMissing", "@1A", std::nullopt, kBad, 0,
                  "Bad package, line 0: '$' is not a valid integer value"},
        CheckCase{"OtherServo", kGood, BootId{0x1A, 0x2C}, kWrong, 0,
                  "This package does not fit this servo: it is made for boot id 1A2B, the servo's bootloader is "
                  "1A2C."},
        CheckCase{"EraseCut", "@1A2B\n$0102\n$01", std::nullopt, kBad, 2,
                  "Bad package, line 2: '$' is not a valid integer value"},
        CheckCase{"RecordPair", "@1A2B\n:02001000AA 5EF", std::nullopt, kBad, 1,
                  "Bad package, line 1: '$ 5' is not a valid integer value"},
        CheckCase{"Checksum", "@1A2B\n:02001000AA55EE", std::nullopt, kBad, 1,
                  "Bad package, line 1: the record's checksum is 0xEE, its bytes make 0xEF"},
        CheckCase{"ChecksumMissing", "@1A2B\n:02001000AA55", std::nullopt, kBad, 1,
                  "Bad package, line 1: the record ends before its checksum"},
        CheckCase{"EighteenDataBytes", "@1A2B\n:12004000000102030405060708090A0B0C0D0E0F101115", std::nullopt,
                  kBad, 1, "Bad package, line 1: the record holds 18 data bytes, at most 17 fit a packet"},
        CheckCase{"HeaderIsAlsoAnEraseLine", "@1A2B$", std::nullopt, kBad, 0, ""},
        CheckCase{"IgnoredRecordTypesAreNotChecked", "@1A2B\n:00000001FE\n:02000004ZZ", std::nullopt, kBad, 0,
                  ""},
        CheckCase{"NulPaddingAtTheEnd", kGood + std::string(7, '\0'), std::nullopt, kBad, 0, ""},
        CheckCase{"NulInsideALineBeforeMore", std::string("@1A2B\n$0102\0\n:00000001FF\n", 24), std::nullopt, kBad, 1,
                  "Bad package, line 1: a NUL byte ends the listing, but more than NUL padding follows it"},
        CheckCase{"NulStartingALineBeforeMore", std::string("@1A2B\n$0102\n\0\0x", 16), std::nullopt, kBad, 2,
                  "Bad package, line 2: a NUL byte ends the listing, but more than NUL padding follows it"},
        CheckCase{"NulStartingALineAfterALoneCr", std::string("@1A2B\r$0102\r\0x", 14), std::nullopt, kBad, 2,
                  "Bad package, line 2: a NUL byte ends the listing, but more than NUL padding follows it"},
        CheckCase{"NulInTheHeader", std::string("@1A\0""2B\n", 7), std::nullopt, kBad, 0,
                  "Bad package, line 0: a NUL byte ends the listing, but more than NUL padding follows it"},
        CheckCase{"AFaultyLineBeforeTheNulComesFirst", std::string("@1A2B\n$01\n$0102\0$0102", 22), std::nullopt,
                  kBad, 1, "Bad package, line 1: '$' is not a valid integer value"},
        CheckCase{"ControlBytesInAFaultAreEscaped", "@1A2B\n$\x1b" "102", std::nullopt, kBad, 1,
                  "Bad package, line 1: '$\\x1b1' is not a valid integer value"}),
    [](const auto& param) { return std::string(param.param.name); });

// Every split line gets an entry, and only erase lines and data records fill one in.
TEST(CheckListing, GivesEachLineItsRecords) {
    // A header that is also an erase line, an erase line, a record with a
    // pair after its checksum, an end-of-file record, and a comment.
    const ListingCheck checked =
        checkListing(splitListing("@1A2B$\n$0102\n:02001000AA55EF77\n:00000001FF\n; note"), BootId{0x1A, 0x2B});
    // std::get below would throw if checking had produced a fault, so the variant's alternative is
    // asserted first.
    ASSERT_TRUE(std::holds_alternative<CheckedListing>(checked));
    const CheckedListing& listing = std::get<CheckedListing>(checked);
    EXPECT_EQ(listing.bootId, (BootId{0x1A, 0x2B}));
    // One entry per split line, header included, so lines[i] uses the same numbering as the fault
    // messages.
    ASSERT_EQ(listing.lines.size(), 5u) << "every line counts, the header first";

    ASSERT_TRUE(listing.lines[0].erase);
    // A header that ends in "$" erases with its own boot id bytes; it takes no separate pair.
    EXPECT_EQ(listing.lines[0].erase->bytes, (std::array<std::uint8_t, 2>{0x1A, 0x2B}));
    EXPECT_FALSE(listing.lines[0].data);

    ASSERT_TRUE(listing.lines[1].erase);
    EXPECT_EQ(listing.lines[1].erase->bytes, (std::array<std::uint8_t, 2>{0x01, 0x02}));

    const std::optional<DataRecord>& record = listing.lines[2].data;
    ASSERT_TRUE(record);
    EXPECT_FALSE(listing.lines[2].erase);
    // The stored bytes run from the count byte through the checksum; the trailing "77" pair after
    // the checksum is dropped.
    EXPECT_EQ(record->bytes, (std::vector<std::uint8_t>{0x02, 0x00, 0x10, 0x00, 0xAA, 0x55, 0xEF}))
        << "what follows the checksum is no part of the record";
    EXPECT_EQ(record->count(), 2);
    // The checksum agrees with the bytes: 0x02+0x00+0x10+0x00+0xAA+0x55 = 0x111, and 0x100 − 0x11
    // = 0xEF. The same sum is why the table's "Checksum" row, which stores 0xEE, fails.
    EXPECT_EQ(record->checksum(), 0xEF);

    // The end-of-file record and the comment line get neither an erase nor a data record.
    for (std::size_t j : {3u, 4u}) EXPECT_FALSE(listing.lines[j].erase || listing.lines[j].data) << j;
}

// A listing checked without a boot id can be matched against a bootloader later: checkBootId gives
// nothing on a match and a WrongServo fault otherwise.
TEST(CheckListing, BootIdOfCheckedRecords) {
    // A header-only listing passes the check, so std::get does not throw here.
    const CheckedListing listing = std::get<CheckedListing>(checkListing(splitListing("@1A2B"), std::nullopt));
    EXPECT_FALSE(checkBootId(listing, {0x1A, 0x2B}));
    const std::optional<PackageFault> fault = checkBootId(listing, {0x1A, 0x2C});
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind(), ErrorKind::WrongServo);
    EXPECT_STREQ(fault->what(),
              "This package does not fit this servo: it is made for boot id 1A2B, the servo's bootloader is 1A2C.");
}

}  // namespace
}  // namespace servoprog
