// What servoctl reads and writes when the files are not what they should be:
// FIFOs and other special files, oversized and cut listings, a full disk,
// links planted at or beside the output, and a mistyped command word.
#include "../cipher/reference.h"
#include "file_size_limit.h"
#include "servoctl_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace servoprog {
namespace {

namespace fs = std::filesystem;
using cipher::testing::Bytes;
using testing_support::Outcome;

// A header line and one record. The BadChecksum case below changes only the last byte, so EF is
// that record's checksum.
const std::string kListing = "@1A2B\n:02001000AA55EF\n";

// Adds binary file helpers and the expected container for a plaintext. readText of a missing file
// yields an empty string.
class ServoctlInputs : public testing_support::ServoctlTest {
protected:
    void writeText(const fs::path& file, const std::string& text) const {
        std::ofstream(file, std::ios::binary) << text;
    }
    std::string readText(const fs::path& file) const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    Bytes containerOf(const std::string& text) const {
        // The container comes from the cipher tests' reference code with a fixed sixteen-byte
        // value, so servoctl's output can be compared byte for byte.
        return cipher::testing::referenceContainer(Bytes(16, 0x5A), Bytes(text.begin(), text.end()));
    }
};

// One parameter per command. The name becomes the test's name and is what PrintTo shows.
struct SpecialFileCase {
    const char* name;
    std::vector<std::string> args;  // "F" stands for the FIFO
};

void PrintTo(const SpecialFileCase& c, std::ostream* os) { *os << c.name; }

class ServoctlSpecialFiles : public ServoctlInputs, public ::testing::WithParamInterface<SpecialFileCase> {};

// Without the refusal a FIFO with no writer blocks servoctl for ever.
TEST_P(ServoctlSpecialFiles, AFifoIsRefusedAtOnce) {
    const fs::path fifo = path("f");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Written first so that a refused run can be seen to leave it untouched.
    writeText(path("out"), "old");
    Args args;
    for (const std::string& a : GetParam().args) args.push_back(a == "F" ? fifo.string() : a);
    const Outcome r = servoctl(args);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << r.err;
    EXPECT_EQ(readText(path("out")), "old");
}

// Covers each command here that takes an input file. Update reads it against the emulated servo's
// state file.
INSTANTIATE_TEST_SUITE_P(Commands, ServoctlSpecialFiles,
                         ::testing::Values(SpecialFileCase{"SvoShow", {"svo", "show", "F"}},
                                           SpecialFileCase{"SvoSet", {"svo", "set", "F", "overload=true"}},
                                           SpecialFileCase{"PackageCheck", {"package", "check", "F"}},
                                           SpecialFileCase{"PackageDecrypt", {"package", "decrypt", "F", "out"}},
                                           SpecialFileCase{"PackageEncrypt", {"package", "encrypt", "F", "out"}},
                                           SpecialFileCase{"Update", {"--emulate=servo.json", "update", "F"}}),
                         [](const auto& param) { return std::string(param.param.name); });

class ServoctlSpecialOutputs : public ServoctlInputs, public ::testing::WithParamInterface<SpecialFileCase> {};

// An output that is a link to a special file (as /dev/null would be) keeps
// that file: renamed over, a FIFO or a device node would become a plain file.
TEST_P(ServoctlSpecialOutputs, ALinkToAFifoAtOutIsKept) {
    // The link target is the relative name "fifo", and the command gets "out.svo" with no
    // directory. The run must fail with exit 3 while both the FIFO and the link stay as they were.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    // With a suffix, so save takes the name as given.
    fs::create_symlink("fifo", path("out.svo"));
    // Sound inputs for the Decrypt and Encrypt cases, so that only the output can be what fails.
    writeText(path("listing.txt"), kListing);
    cipher::testing::writeFile(path("p.sfw"), containerOf(kListing));
    Args args;
    for (const std::string& a : GetParam().args) args.push_back(a == "F" ? "out.svo" : a);
    const Outcome r = servoctl(args);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("Cannot create file out.svo"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_fifo(path("fifo")));
    EXPECT_TRUE(fs::is_symlink(path("out.svo")));
}

// Save takes --emulate with no file, while Update above names servo.json.
INSTANTIATE_TEST_SUITE_P(Commands, ServoctlSpecialOutputs,
                         ::testing::Values(SpecialFileCase{"Decrypt", {"package", "decrypt", "p.sfw", "F"}},
                                           SpecialFileCase{"Encrypt", {"package", "encrypt", "listing.txt", "F"}},
                                           SpecialFileCase{"SvoNew", {"svo", "new", "F", "--force"}},
                                           SpecialFileCase{"Save", {"--emulate", "save", "F", "--force"}}),
                         [](const auto& param) { return std::string(param.param.name); });

// 16 << 20 is 16 777 216 bytes, so the first size is sixteen bytes over the limit. resize_file
// fills the extra space after the sound container with zero bytes.
TEST_F(ServoctlInputs, APackageAbove16MiBIsRefusedFromItsSize) {
    // A sound package followed by a long hole: read whole it would decrypt.
    const Bytes sound = containerOf(kListing);
    cipher::testing::writeFile(path("big.sfw"), sound);
    fs::resize_file(path("big.sfw"), (std::uintmax_t{16} << 20) + 16);
    // check and decrypt both refuse with exit 3, and decrypt must not create "out".
    for (const Args& args : {Args{"package", "check", "big.sfw"}, Args{"package", "decrypt", "big.sfw", "out"}}) {
        const Outcome r = servoctl(args);
        EXPECT_EQ(r.exitCode, 3) << r.out;
        EXPECT_NE(r.err.find("larger than 16 MiB"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(path("out")));
    // Exactly 16 MiB is still read.
    fs::resize_file(path("big.sfw"), std::uintmax_t{16} << 20);
    const Outcome r = servoctl({"package", "check", "big.sfw"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Forty-eight 'j' bytes fail as a package. The failure must leave both the link and the file it
// names untouched.
TEST_F(ServoctlInputs, DecryptOfABadPackageKeepsWhatALinkAtOutNames) {
    writeText(path("victim"), "precious");
    fs::create_symlink(path("victim"), path("out"));
    writeText(path("bad.sfw"), std::string(48, 'j'));
    const Outcome r = servoctl({"package", "decrypt", "bad.sfw", "out"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(readText(path("victim")), "precious");
    EXPECT_TRUE(fs::is_symlink(path("out")));
}

// A link at the output that names a regular file is followed. The file behind it gets the listing
// and the link itself stays, unlike a link to a FIFO, which is refused.
TEST_F(ServoctlInputs, DecryptFollowsALinkAtOutToReplaceItsFile) {
    cipher::testing::writeFile(path("p.sfw"), containerOf(kListing));
    writeText(path("victim"), "old");
    fs::create_symlink(path("victim"), path("out"));
    const Outcome r = servoctl({"package", "decrypt", "p.sfw", "out"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readText(path("victim")), kListing);
    EXPECT_TRUE(fs::is_symlink(path("out")));
}

// "-" sends the output of either direction to standard output, with the encrypted bytes matching
// the reference, and no file called "-" appears.
TEST_F(ServoctlInputs, ADashAsOutMeansStandardOutput) {
    writeText(path("listing.txt"), kListing);
    const Outcome enc = servoctl({"package", "encrypt", "listing.txt", "-"});
    ASSERT_EQ(enc.exitCode, 0) << enc.err;
    EXPECT_EQ(Bytes(enc.out.begin(), enc.out.end()), containerOf(kListing));
    cipher::testing::writeFile(path("p.sfw"), containerOf(kListing));
    const Outcome dec = servoctl({"package", "decrypt", "p.sfw", "-"});
    ASSERT_EQ(dec.exitCode, 0) << dec.err;
    EXPECT_EQ(dec.out, kListing);
    EXPECT_FALSE(fs::exists(path("-")));
}

// An input readable only by its owner must still be read, and left as it was.
TEST_F(ServoctlInputs, EncryptReadsAReadOnlyPlaintext) {
    writeText(path("listing.txt"), kListing);
    fs::permissions(path("listing.txt"), fs::perms::owner_read);
    const Outcome r = servoctl({"package", "encrypt", "listing.txt", "p.sfw"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(cipher::testing::readFile(path("p.sfw")), containerOf(kListing));
    EXPECT_EQ(readText(path("listing.txt")), kListing);
}

struct FullDiskCase {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class ServoctlFullDisk : public ServoctlInputs, public ::testing::WithParamInterface<FullDiskCase> {};

// The listing is 6 + 200 × 16 = 3206 bytes, above the 1024-byte limit, so writing the output fails
// partway through.
TEST_P(ServoctlFullDisk, KeepsTheOldOutputWhole) {
    std::string big = "@1A2B\n";
    for (int i = 0; i < 200; ++i) big += ":02001000AA55EF\n";
    writeText(path("listing.txt"), big);
    cipher::testing::writeFile(path("p.sfw"), containerOf(big));
    writeText(path("out"), "old");
    Outcome r;
    {
        // The limit holds only inside this block, so the checks below can read and list files
        // freely.
        testing_support::FileSizeLimit limit(1024);
        r = servoctl(GetParam().args);
    }
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("Cannot write file"), std::string::npos) << r.err;
    EXPECT_EQ(readText(path("out")), "old");
    // Nothing named out.partial or starting with "out." may remain, so any half-written temporary
    // must have been removed.
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_TRUE(entry.path().filename() != "out.partial" &&
                    entry.path().filename().string().find("out.") != 0)
            << "left behind: " << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Commands, ServoctlFullDisk,
                         ::testing::Values(FullDiskCase{"Encrypt", {"package", "encrypt", "listing.txt", "out"}},
                                           FullDiskCase{"Decrypt", {"package", "decrypt", "p.sfw", "out"}}),
                         [](const auto& param) { return std::string(param.param.name); });

// flash.hex.partial is planted as a link to victim. The info run first creates the emulated
// servo's state in servo.json.
TEST_F(ServoctlInputs, FlashExportNeverWritesThroughALinkBesideItsOutput) {
    writeText(path("victim"), "precious");
    fs::create_symlink(path("victim"), path("flash.hex.partial"));
    ASSERT_EQ(servoctl({"--emulate=servo.json", "info"}).exitCode, 0);
    const Outcome r = servoctl({"--emulate=servo.json", "flash-export", "flash.hex"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readText(path("victim")), "precious");
    // The export holds only the Intel HEX end-of-file record with a CRLF ending. victim keeps its
    // text, so the link beside the output was not written through.
    EXPECT_EQ(readText(path("flash.hex")), ":00000001FF\r\n");
}

// One encrypt case: the listing, options placed before the file names, the expected exit code, and
// a piece of its error text.
struct ListingCase {
    const char* name;
    std::string listing;
    std::vector<std::string> options;
    int code;
    const char* says;  // on standard error; empty when it succeeds
};

void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }

class ServoctlEncryptListing : public ServoctlInputs, public ::testing::WithParamInterface<ListingCase> {};

// On success the output must equal the reference container of the same listing. On failure the
// error must contain the case's text and "out" must still read "old".
TEST_P(ServoctlEncryptListing, ChecksTheListingAsPackageCheckDoes) {
    const ListingCase& c = GetParam();
    writeText(path("listing.txt"), c.listing);
    writeText(path("out"), "old");
    Args args{"package", "encrypt"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"listing.txt", "out"});
    const Outcome r = servoctl(args);
    EXPECT_EQ(r.exitCode, c.code) << r.err;
    if (c.code == 0) {
        EXPECT_EQ(cipher::testing::readFile(path("out")), containerOf(c.listing));
    } else {
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(readText(path("out")), "old");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServoctlEncryptListing,
    ::testing::Values(
        ListingCase{"Sound", kListing, {}, 0, ""},
        ListingCase{"NulPadding", kListing + std::string(5, '\0'), {}, 0, ""},
        ListingCase{"BadChecksum", "@1A2B\n:02001000AA55EE\n", {}, 3,
                    "listing.txt: Bad package, line 1: the record's checksum is 0xEE"},
        ListingCase{"NoHeader", ":02001000AA55EF\n", {}, 3, "Bad package, line 0"},
        ListingCase{"NulInTheMiddle", std::string("@1A2B\n:02001000AA55EF\0:02001000AA55EF\n", 38), {}, 3,
                    "Bad package, line 1: a NUL byte"},
        ListingCase{"EscapeInAPair", "@1A2B\n$\x1b" "102\n", {}, 3, "'$\\x1b1' is not a valid integer value"},
        ListingCase{"RawTakesAnything", "not a listing\x01", {"--raw"}, 0, ""}),
    [](const auto& param) { return std::string(param.param.name); });

// A damaged package may hold any byte; one that is not UTF-8 in its fault
// line must still come out as JSON with the exit code of a bad package.
TEST_F(ServoctlInputs, CheckJsonOfAFaultWithBytesThatAreNotUtf8) {
    // The fault line holds the bytes 0xFF and 0xFE, which are not valid UTF-8 there. The literal
    // is split so the hex escape stops before "00".
    cipher::testing::writeFile(path("p.sfw"), containerOf("@1A2B\n$\xff\xfe" "00\n"));
    const Outcome r = servoctl({"package", "check", "p.sfw", "--json"});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    const auto report = nlohmann::json::parse(r.out);
    EXPECT_EQ(report["ok"], false);
    EXPECT_EQ(report["line"], 1);
    EXPECT_NE(report["fault"].get<std::string>().find("Bad package, line 1: '$\uFFFD\uFFFD'"), std::string::npos)
        << r.out;
}

// An unknown word at the top level or after "package" exits with 2 and is quoted in the message.
TEST_F(ServoctlInputs, AnUnknownCommandWordIsNamed) {
    for (const Args& args : {Args{"frob"}, Args{"package", "frob"}}) {
        const Outcome r = servoctl(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("'frob' is not a command of servoctl"), std::string::npos) << r.err;
    }
    // A control byte in the word is printed escaped, as \x1b, not as the raw byte.
    const Outcome escaped = servoctl({"fr\x1b" "ob"});
    EXPECT_NE(escaped.err.find("'fr\\x1bob'"), std::string::npos) << escaped.err;
}

}  // namespace
}  // namespace servoprog
