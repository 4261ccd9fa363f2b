// servoctl package encrypt / decrypt, run as a separate process, checked
// against itself and against the openssl command line.
#include "../cipher/reference.h"
#include "servoctl_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace cipher {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

using servoprog::testing_support::Outcome;

// Turns each byte into two lowercase hex digits, high nibble first, so {0x5A, 0x01} becomes "5a01"
// and an empty vector gives an empty string; openssl -K and --package-key both take this text.
std::string hexOf(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) out += {kDigits[b >> 4], kDigits[b & 15]};
    return out;
}

// Adds an openssl driver to the servoctl fixture, so a second, independent AES implementation can
// build or open the containers servoctl handles.
class CipherPackageCli : public servoprog::testing_support::ServoctlTest {
protected:
    // `openssl enc` over whole blocks, no padding, zero vector for CBC.
    void opensslEnc(bool encrypt, const char* mode, const Bytes& key, const fs::path& in, const fs::path& out) const {
        // The bit count comes from the key length, so a 24-byte key with mode "cbc" gives
        // "-aes-192-cbc".
        const std::string cipherName = "-aes-" + std::to_string(key.size() * 8) + "-" + mode;
        // With -nopad openssl neither adds nor strips padding, so every input must already be
        // whole 16-byte blocks, which headerRecord and zeroFilled provide.
        Args args{"enc", encrypt ? "-e" : "-d", cipherName, "-nopad", "-K", hexOf(key), "-in", in.string(), "-out",
                  out.string()};
        // Only CBC gets an -iv, since ECB takes none; the 32 hex digits spell one 16-byte block.
        if (std::string(mode) == "cbc") args.insert(args.end(), {"-iv", std::string(32, '0')});
        const Outcome r = run("openssl", args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
};

// Takes the first vector by value, so it appends to its own copy and the caller's data stays as it
// was.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes zeroFilled(Bytes b) {
    // Rounds up to the next multiple of 16 and fills with zeros: 20 bytes become 32, while 16 and
    // 0 stay as they are.
    b.resize((b.size() + 15) / 16 * 16, 0);
    return b;
}

// Builds the plain header block: the length in the first four bytes, least significant first, then
// twelve 'x' bytes.
Bytes headerRecord(std::size_t length) {
    Bytes header(16, 'x');
    // For 1000 (0x3E8) this writes E8 03 00 00; the cast keeps only the low byte of each shift, so
    // bits above 32 are dropped.
    for (int i = 0; i < 4; ++i) header[i] = static_cast<std::uint8_t>(length >> (8 * i));
    return header;
}

TEST_F(CipherPackageCli, RoundTripOfEverySizeUpToAHundredBytes) {
    // A fixed seed gives the same data on every run, so a failing size can be reproduced.
    std::mt19937 rng(100);
    for (std::size_t size = 0; size <= 100; ++size) {
        SCOPED_TRACE(size);
        const Bytes plain = testing::randomBytes(rng, size);
        testing::writeFile(path("plain"), plain);
        // No --package-key is given, so both directions use the default key.
        ASSERT_EQ(servoctl({"package", "encrypt", "--raw", (path("plain")).string(), (path("p.sfw")).string()}).exitCode, 0);
        // The 16-byte header plus the body rounded up to whole blocks: size 20 gives 16 + 32 = 48
        // bytes, and size 0 gives the header alone.
        EXPECT_EQ(fs::file_size(path("p.sfw")), 16 + (size + 15) / 16 * 16);
        const Outcome r = servoctl({"package", "decrypt", (path("p.sfw")).string(), (path("back")).string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_EQ(testing::readFile(path("back")), plain);
    }
}

// Runs each test once for every key length in bytes, and the same parameter seeds the generator.
class CipherPackageCliKeys : public CipherPackageCli, public ::testing::WithParamInterface<int> {
protected:
    // rng is declared before key, so it is seeded before key draws from it; members are
    // initialised in declaration order.
    std::mt19937 rng{static_cast<unsigned>(GetParam())};
    Bytes key = testing::randomBytes(rng, static_cast<std::size_t>(GetParam()));
    // Uses the joined --package-key=HEX form, while the failure cases pass the option and its
    // value as two arguments.
    std::string keyOption() const { return "--package-key=" + hexOf(key); }
};

TEST_P(CipherPackageCliKeys, OneMebibyteRoundTrip) {
    // 1 << 20 is 1,048,576 bytes, already whole blocks; the generator carries on from where the
    // key draw left it.
    const Bytes plain = testing::randomBytes(rng, std::size_t{1} << 20);
    testing::writeFile(path("plain"), plain);
    ASSERT_EQ(servoctl({"package", "encrypt", "--raw", keyOption(), (path("plain")).string(), (path("p.sfw")).string()}).exitCode, 0);
    // Compares with testing::referenceContainer byte for byte, so the exact layout is checked and
    // not just that decrypt undoes encrypt.
    EXPECT_EQ(testing::readFile(path("p.sfw")), testing::referenceContainer(key, plain));
    ASSERT_EQ(servoctl({"package", "decrypt", keyOption(), (path("p.sfw")).string(), (path("back")).string()}).exitCode, 0);
    EXPECT_EQ(testing::readFile(path("back")), plain);
}

TEST_P(CipherPackageCliKeys, ContainerMadeByOpensslDecrypts) {
    // These sizes give bodies of 0, 32 and 1008 bytes.
    for (std::size_t size : {0u, 20u, 1000u}) {
        SCOPED_TRACE(size);
        const Bytes plain = testing::randomBytes(rng, size);
        testing::writeFile(path("header"), headerRecord(size));
        testing::writeFile(path("body"), zeroFilled(plain));
        opensslEnc(true, "ecb", key, path("header"), path("header.enc"));
        opensslEnc(true, "cbc", key, path("body"), path("body.enc"));
        testing::writeFile(path("p.sfw"), concat(testing::readFile(path("header.enc")), testing::readFile(path("body.enc"))));

        // The output must equal plain and not the padded body, so servoctl has to take the length
        // from the header and drop the fill.
        const Outcome r = servoctl({"package", "decrypt", keyOption(), (path("p.sfw")).string(), (path("back")).string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(testing::readFile(path("back")), plain);
    }
}

TEST_P(CipherPackageCliKeys, ContainerMadeByServoctlDecryptsWithOpenssl) {
    for (std::size_t size : {0u, 20u, 1000u}) {
        SCOPED_TRACE(size);
        const Bytes plain = testing::randomBytes(rng, size);
        testing::writeFile(path("plain"), plain);
        ASSERT_EQ(servoctl({"package", "encrypt", "--raw", keyOption(), (path("plain")).string(), (path("p.sfw")).string()}).exitCode, 0);
        const Bytes container = testing::readFile(path("p.sfw"));
        // Guards the iterator arithmetic below, where begin() + 16 on a shorter file would run
        // past its end.
        ASSERT_GE(container.size(), 16u);
        testing::writeFile(path("header.enc"), Bytes(container.begin(), container.begin() + 16));
        testing::writeFile(path("body.enc"), Bytes(container.begin() + 16, container.end()));
        opensslEnc(false, "ecb", key, path("header.enc"), path("header"));
        opensslEnc(false, "cbc", key, path("body.enc"), path("body"));
        // Checks that servoctl writes the exact length, the twelve 'x' bytes and zeros as body
        // fill.
        EXPECT_EQ(testing::readFile(path("header")), headerRecord(size));
        EXPECT_EQ(testing::readFile(path("body")), zeroFilled(plain));
    }
}

INSTANTIATE_TEST_SUITE_P(KeySizes, CipherPackageCliKeys, ::testing::Values(16, 24, 32));

TEST_F(CipherPackageCli, DefaultKeyIsTheFirmwarePackageKey) {
    const Bytes plain(50, 'L');
    testing::writeFile(path("plain"), plain);
    ASSERT_EQ(servoctl({"package", "encrypt", "--raw", (path("plain")).string(), (path("p.sfw")).string()}).exitCode, 0);
    EXPECT_EQ(testing::readFile(path("p.sfw")), testing::referenceContainer(Bytes(16, 0x5A), plain));
}

// One decrypt failure case: how to spoil the input, the extra options, the expected exit code and
// some text that standard error must contain.
struct Failure {
    const char* name;
    std::function<Bytes(Bytes)> alter;  // of a sound 40-byte package
    std::vector<std::string> options;
    // In these cases 2 goes with a malformed --package-key and 3 with an input that is missing,
    // damaged or made for another key.
    int exitCode;
    const char* says;
    bool outputRemains;  // a file already at OUT is still there afterwards, unchanged
};

// Lets gtest print a parameter by its name instead of dumping its fields.
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

Bytes keep(Bytes c) { return c; }

class CipherPackageCliFailures : public CipherPackageCli, public ::testing::WithParamInterface<Failure> {};

TEST_P(CipherPackageCliFailures, DecryptSaysWhyAndKeepsAnExistingOutput) {
    const Failure& f = GetParam();
    const fs::path in = path("in.sfw"), out = path("out");
    // A null alter writes no input, which is how NotThere gets its missing file.
    if (f.alter) {
        std::mt19937 rng(40);
        // The same 40 random bytes each time give a 64-byte container: a 16-byte header and 48
        // bytes of body.
        testing::writeFile(in, f.alter(testing::referenceContainer(Bytes(16, 0x5A), testing::randomBytes(rng, 40))));
    }
    // A prior output holding "old" shows whether a failed decrypt removed, truncated or kept it.
    testing::writeFile(out, Bytes{'o', 'l', 'd'});
    Args args{"package", "decrypt"};
    args.insert(args.end(), f.options.begin(), f.options.end());
    args.insert(args.end(), {in.string(), out.string()});
    const Outcome r = servoctl(args);
    EXPECT_EQ(r.exitCode, f.exitCode) << r.err;
    EXPECT_NE(r.err.find(f.says), std::string::npos) << r.err;
    EXPECT_EQ(fs::exists(out), f.outputRemains);
    EXPECT_TRUE(r.out.empty()) << r.out;
    if (f.outputRemains) {
        EXPECT_EQ(testing::readFile(out), (Bytes{'o', 'l', 'd'}));
    }
}

// Case names become test name suffixes, which gtest requires to be letters, digits or underscores.
// OddSize makes 65 bytes, not whole blocks; CutShort keeps 48 bytes, leaving 32 of the 48 body
// bytes that a 40-byte length needs.
INSTANTIATE_TEST_SUITE_P(
    Cases, CipherPackageCliFailures,
    ::testing::Values(
        Failure{"AnotherKey", keep, {"--package-key", std::string(32, 'F')}, 3, "not a firmware package for this key", true},
        Failure{"OddSize", [](Bytes c) { c.push_back(0); return c; }, {}, 3, "damaged", true},
        Failure{"CutShort", [](Bytes c) { c.resize(48); return c; }, {}, 3, "cut short", true},
        Failure{"NegativeLength",
                [](Bytes c) {
                    // Builds a header block under the default key that claims 0xFFFFFFF0 bytes,
                    // which is -16 when read as a signed 32-bit value.
                    const Bytes header = testing::openssl(testing::Mode::Ecb, true, Bytes(16, 0x5A), Bytes(16, 0),
                                                          headerRecord(0xFFFFFFF0u));
                    // Replaces only the first block, so the body is still sound and the length is
                    // the only fault.
                    std::copy(header.begin(), header.end(), c.begin());
                    return c;
                },
                {}, 3, "negative length", true},
        Failure{"NotThere", nullptr, {}, 3, "does not exist", true},
        Failure{"KeyTooShort", keep, {"--package-key", "5A5A"}, 2, "32, 48 or 64 hexadecimal digits, not 4", true},
        // A digit too many is a wrong length, not a key that is not hexadecimal.
        Failure{"KeyOneDigitLong", keep, {"--package-key", std::string(33, '5')}, 2,
                "--package-key: must be 32, 48 or 64 hexadecimal digits, not 33", true},
        Failure{"KeyNotHex", keep, {"--package-key", std::string(31, '5') + "Z"}, 2, "--package-key: is not hexadecimal",
                true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(CipherPackageCli, EncryptOfAMissingFileFailsWithoutOutput) {
    const Outcome r = servoctl({"package", "encrypt", (path("missing")).string(), (path("p.sfw")).string()});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
    // A failed encrypt creates no output file.
    EXPECT_FALSE(fs::exists(path("p.sfw")));
}

// Both subcommands must print their help to standard output with exit code 0, and it must show a
// usage line and name --package-key.
TEST_F(CipherPackageCli, HelpShowsAnExample) {
    for (const char* command : {"encrypt", "decrypt"}) {
        const Outcome r = servoctl({"package", command, "--help"});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(r.out.find(std::string("servoctl package ") + command + " "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("--package-key"), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace cipher
