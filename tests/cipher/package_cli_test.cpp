// servoctl package encrypt / decrypt, run as a separate process, checked
// against itself and against the openssl command line.
#include "reference.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace cipher {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

using servoprog::testing_support::Outcome;
using servoprog::testing_support::runProgram;

// Runs the servoctl binary named by the SERVOCTL_PATH macro.
Outcome servoctl(const std::vector<std::string>& args) { return runProgram(SERVOCTL_PATH, args); }

// Lowercase, high digit first; a byte of 0x5A gives "5a".
std::string hexOf(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) out += {kDigits[b >> 4], kDigits[b & 15]};
    return out;
}

// `openssl enc` over whole blocks, no padding, zero vector for CBC.
void opensslEnc(bool encrypt, const char* mode, const Bytes& key, const fs::path& in, const fs::path& out) {
    // A 16-byte key in "cbc" mode gives "-aes-128-cbc".
    const std::string cipherName = "-aes-" + std::to_string(key.size() * 8) + "-" + mode;
    std::vector<std::string> args{"enc", encrypt ? "-e" : "-d", cipherName, "-nopad", "-K", hexOf(key),
                                  "-in", in.string(), "-out", out.string()};
    // ECB takes no vector; for CBC, 32 zero digits give a zero 16-byte vector.
    if (std::string(mode) == "cbc") args.insert(args.end(), {"-iv", std::string(32, '0')});
    const Outcome r = runProgram("openssl", args);
    // A failed ASSERT in this void helper ends only the helper, not the calling test.
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes zeroFilled(Bytes b) {
    // Pads with zeros to whole blocks: 20 bytes become 32, and 0 stays 0.
    b.resize((b.size() + 15) / 16 * 16, 0);
    return b;
}

// Length little-endian in bytes 0 to 3, 'x' in the other twelve; 1000 gives E8 03 00 00.
Bytes headerRecord(std::size_t length) {
    Bytes header(16, 'x');
    for (int i = 0; i < 4; ++i) header[i] = static_cast<std::uint8_t>(length >> (8 * i));
    return header;
}

TEST(CipherPackageCli, RoundTripOfEverySizeUpToAHundredBytes) {
    testing::TempDir dir;
    std::mt19937 rng(100);
    // Sizes 0 to 100 cover every remainder modulo 16 several times.
    for (std::size_t size = 0; size <= 100; ++size) {
        SCOPED_TRACE(size);
        const Bytes plain = testing::randomBytes(rng, size);
        testing::writeFile(dir / "plain", plain);
        ASSERT_EQ(servoctl({"package", "encrypt", (dir / "plain").string(), (dir / "p.sfw").string()}).exitCode, 0);
        // Header plus body rounded up to whole blocks, as in the component tests.
        EXPECT_EQ(fs::file_size(dir / "p.sfw"), 16 + (size + 15) / 16 * 16);
        const Outcome r = servoctl({"package", "decrypt", (dir / "p.sfw").string(), (dir / "back").string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_EQ(testing::readFile(dir / "back"), plain);
    }
}

// The key size also seeds the generator. rng is declared before key so that it is initialized
// first, because key's initializer draws from it.
class CipherPackageCliKeys : public ::testing::TestWithParam<int> {
protected:
    testing::TempDir dir;
    std::mt19937 rng{static_cast<unsigned>(GetParam())};
    Bytes key = testing::randomBytes(rng, static_cast<std::size_t>(GetParam()));
    std::string keyOption() const { return "--package-key=" + hexOf(key); }
};

TEST_P(CipherPackageCliKeys, OneMebibyteRoundTrip) {
    // One mebibyte spans many of the runs the container reads and writes; the result must equal
    // the reference byte for byte.
    const Bytes plain = testing::randomBytes(rng, std::size_t{1} << 20);
    testing::writeFile(dir / "plain", plain);
    ASSERT_EQ(servoctl({"package", "encrypt", keyOption(), (dir / "plain").string(), (dir / "p.sfw").string()}).exitCode, 0);
    EXPECT_EQ(testing::readFile(dir / "p.sfw"), testing::referenceContainer(key, plain));
    ASSERT_EQ(servoctl({"package", "decrypt", keyOption(), (dir / "p.sfw").string(), (dir / "back").string()}).exitCode, 0);
    EXPECT_EQ(testing::readFile(dir / "back"), plain);
}

TEST_P(CipherPackageCliKeys, ContainerMadeByOpensslDecrypts) {
    // The container is built by hand: header under ECB, zero-filled body under CBC with a zero
    // vector, then the two joined.
    for (std::size_t size : {0u, 20u, 1000u}) {
        SCOPED_TRACE(size);
        const Bytes plain = testing::randomBytes(rng, size);
        testing::writeFile(dir / "header", headerRecord(size));
        testing::writeFile(dir / "body", zeroFilled(plain));
        opensslEnc(true, "ecb", key, dir / "header", dir / "header.enc");
        opensslEnc(true, "cbc", key, dir / "body", dir / "body.enc");
        testing::writeFile(dir / "p.sfw", concat(testing::readFile(dir / "header.enc"), testing::readFile(dir / "body.enc")));

        const Outcome r = servoctl({"package", "decrypt", keyOption(), (dir / "p.sfw").string(), (dir / "back").string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(testing::readFile(dir / "back"), plain);
    }
}

TEST_P(CipherPackageCliKeys, ContainerMadeByServoctlDecryptsWithOpenssl) {
    for (std::size_t size : {0u, 20u, 1000u}) {
        SCOPED_TRACE(size);
        const Bytes plain = testing::randomBytes(rng, size);
        testing::writeFile(dir / "plain", plain);
        ASSERT_EQ(servoctl({"package", "encrypt", keyOption(), (dir / "plain").string(), (dir / "p.sfw").string()}).exitCode, 0);
        const Bytes container = testing::readFile(dir / "p.sfw");
        ASSERT_GE(container.size(), 16u);
        // Splits the container after the header block and decrypts each part with the matching
        // mode.
        testing::writeFile(dir / "header.enc", Bytes(container.begin(), container.begin() + 16));
        testing::writeFile(dir / "body.enc", Bytes(container.begin() + 16, container.end()));
        opensslEnc(false, "ecb", key, dir / "header.enc", dir / "header");
        opensslEnc(false, "cbc", key, dir / "body.enc", dir / "body");
        EXPECT_EQ(testing::readFile(dir / "header"), headerRecord(size));
        EXPECT_EQ(testing::readFile(dir / "body"), zeroFilled(plain));
    }
}

INSTANTIATE_TEST_SUITE_P(KeySizes, CipherPackageCliKeys, ::testing::Values(16, 24, 32));

TEST(CipherPackageCli, DefaultKeyIsTheFirmwarePackageKey) {
    testing::TempDir dir;
    const Bytes plain(50, 'L');
    testing::writeFile(dir / "plain", plain);
    ASSERT_EQ(servoctl({"package", "encrypt", (dir / "plain").string(), (dir / "p.sfw").string()}).exitCode, 0);
    // Without --package-key, servoctl must use sixteen bytes of 0x5A.
    EXPECT_EQ(testing::readFile(dir / "p.sfw"), testing::referenceContainer(Bytes(16, 0x5A), plain));
}

struct Failure {
    const char* name;
    std::function<Bytes(Bytes)> alter;  // of a sound 40-byte package
    std::vector<std::string> options;
    // 3 for a package or file error, 2 for a refused key option, as the cases show.
    int exitCode;
    const char* says;
    bool outputRemains;  // a file already at OUT is still there afterwards
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

Bytes keep(Bytes c) { return c; }

class CipherPackageCliFailures : public ::testing::TestWithParam<Failure> {};

TEST_P(CipherPackageCliFailures, DecryptSaysWhyAndRemovesItsOutput) {
    const Failure& f = GetParam();
    testing::TempDir dir;
    const fs::path in = dir / "in.sfw", out = dir / "out";
    // A null alter writes no input file: the NotThere case.
    if (f.alter) {
        std::mt19937 rng(40);
        testing::writeFile(in, f.alter(testing::referenceContainer(Bytes(16, 0x5A), testing::randomBytes(rng, 40))));
    }
    // An existing output shows whether a failure removes it or leaves it alone.
    testing::writeFile(out, Bytes{'o', 'l', 'd'});
    std::vector<std::string> args{"package", "decrypt"};
    args.insert(args.end(), f.options.begin(), f.options.end());
    args.insert(args.end(), {in.string(), out.string()});
    const Outcome r = servoctl(args);
    EXPECT_EQ(r.exitCode, f.exitCode) << r.err;
    EXPECT_NE(r.err.find(f.says), std::string::npos) << r.err;
    EXPECT_EQ(fs::exists(out), f.outputRemains);
    if (f.outputRemains) {
        EXPECT_EQ(testing::readFile(out), (Bytes{'o', 'l', 'd'}));
    }
}

// A sound 40-byte package is 16 + 48 = 64 bytes, so CutShort's 48 bytes keep two body blocks.
// Package errors remove the old output, while a missing input and a refused key option leave it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CipherPackageCliFailures,
    ::testing::Values(
        Failure{"AnotherKey", keep, {"--package-key", std::string(32, 'F')}, 3, "not a firmware package for this key", false},
        Failure{"OddSize", [](Bytes c) { c.push_back(0); return c; }, {}, 3, "damaged", false},
        Failure{"CutShort", [](Bytes c) { c.resize(48); return c; }, {}, 3, "cut short", false},
        Failure{"NotThere", nullptr, {}, 3, "does not exist", true},
        Failure{"KeyTooShort", keep, {"--package-key", "5A5A"}, 2, "32, 48 or 64 hexadecimal digits", true},
        Failure{"KeyNotHex", keep, {"--package-key", std::string(31, '5') + "Z"}, 2, "hexadecimal", true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(CipherPackageCli, EncryptOfAMissingFileFailsWithoutOutput) {
    testing::TempDir dir;
    // Packing a source that does not exist exits with 3 and must create no output.
    const Outcome r = servoctl({"package", "encrypt", (dir / "missing").string(), (dir / "p.sfw").string()});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "p.sfw"));
}

TEST(CipherPackageCli, HelpShowsAnExample) {
    for (const char* command : {"encrypt", "decrypt"}) {
        // Each command's help must show an example call and the key option.
        const Outcome r = servoctl({"package", command, "--help"});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(r.out.find(std::string("servoctl package ") + command + " "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("--package-key"), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace cipher
