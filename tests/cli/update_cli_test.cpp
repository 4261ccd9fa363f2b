// servoctl update, package check and flash-export, run as a separate program
// against the virtual servo, with packages made by an independent pipeline:
// objcopy for the Intel HEX, the openssl command line for the encryption.
#include "servoctl_fixture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using servoprog::testing_support::Outcome;

// Every program runs in the test's folder, so the file names stay relative.
class ServoctlUpdate : public servoprog::testing_support::ServoctlTest {
protected:
    // The listing encrypted into the package container with the standard key
    // (16 bytes 0x5A): header block by ECB, body by CBC from a zero vector,
    // zero-filled to whole blocks.
    fs::path package(const std::string& listing, const std::string& name = "firmware.sfw") const {
        // The listing length goes into the first four header bytes, least significant first, and
        // the other twelve are 'x'.
        const std::uint32_t length = static_cast<std::uint32_t>(listing.size());
        std::string header(16, 'x');
        for (int i = 0; i < 4; ++i) header[i] = static_cast<char>(length >> (8 * i));
        std::string body = listing;
        // Pads the body with zeros to whole 16-byte blocks, as -nopad needs: 45 bytes become 48.
        body.resize((body.size() + 15) / 16 * 16, '\0');
        // Each ofstream is a temporary and closes at the end of its statement, so the file is
        // complete before openssl reads it.
        std::ofstream(path("header.bin"), std::ios::binary) << header;
        std::ofstream(path("body.bin"), std::ios::binary) << body;
        // Thirty-two hex digits make 16 bytes, which is why the ciphers are aes-128.
        const std::string key = "5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A";
        const Outcome headerRun =
            run("openssl", {"enc", "-aes-128-ecb", "-nopad", "-K", key, "-in", "header.bin", "-out", "header.enc"});
        // This is EXPECT because gtest's ASSERT_* only compiles in functions returning void, and
        // this one returns a path.
        EXPECT_EQ(headerRun.exitCode, 0) << headerRun.err;
        const Outcome bodyRun = run("openssl", {"enc", "-aes-128-cbc", "-nopad", "-K", key, "-iv", std::string(32, '0'),
                                                "-in", "body.bin", "-out", "body.enc"});
        EXPECT_EQ(bodyRun.exitCode, 0) << bodyRun.err;
        // Joins the header and body ciphertexts into the package, then removes the scratch files
        // so that only the package is left.
        std::ofstream(path(name), std::ios::binary) << readText(path("header.enc")) << readText(path("body.enc"));
        for (const char* scratch : {"header.bin", "body.bin", "header.enc", "body.enc"}) fs::remove(path(scratch));
        return path(name);
    }
};

TEST_F(ServoctlUpdate, FlashEqualsTheBinaryAfterAnUpdateFromAnObjcopyListing) {
    // 1500 bytes from a fixed seed, with each generator value truncated to char.
    std::vector<char> binary(1500);
    std::mt19937 random(42);
    for (char& byte : binary) byte = static_cast<char>(random());
    std::ofstream(path("firmware.bin"), std::ios::binary).write(binary.data(), static_cast<std::streamsize>(binary.size()));
    // objcopy makes the Intel HEX, so the listing does not come from servoctl's own HEX code.
    ASSERT_EQ(run("objcopy", {"-I", "binary", "-O", "ihex", "firmware.bin", "firmware.ihex"}).exitCode, 0);
    package("@1A2B\r\n$0000\r\n" + readText(path("firmware.ihex")));

    // The emulated servo's state lives in servo.json, so the flash-export below reads what this
    // update wrote.
    const Outcome update = servoctl({"--emulate=servo.json", "update", "firmware.sfw"});
    ASSERT_EQ(update.exitCode, 0) << update.err;
    EXPECT_NE(update.err.find("Boot Version:V103\n"), std::string::npos) << update.err;
    EXPECT_NE(update.err.find("\nSuccess Update!\n"), std::string::npos) << update.err;
    // The progress ends at 100 % before the closing line.
    EXPECT_NE(update.err.find("%\n100%\nSuccess Update!\n"), std::string::npos) << update.err;

    const Outcome exported = servoctl({"--emulate=servo.json", "flash-export", "flash.hex"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // Converting the export back to binary and comparing it with the original checks every flashed
    // byte, wherever the records put them.
    ASSERT_EQ(run("objcopy", {"-I", "ihex", "-O", "binary", "flash.hex", "flash.bin"}).exitCode, 0);
    EXPECT_EQ(readText(path("flash.bin")), std::string(binary.begin(), binary.end()));

    // "-" is standard output, as for every other OUT.
    const Outcome shown = servoctl({"--emulate=servo.json", "flash-export", "-"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out, readText(path("flash.hex")));
    // No file named "-" may appear.
    EXPECT_FALSE(fs::exists(path("-")));
}

// Off a terminal the progress is a line per percentage; --quiet holds it back
// with the rest of the log.
TEST_F(ServoctlUpdate, QuietUpdatePrintsNoProgress) {
    package("@1A2B\r\n$0000\r\n:02001000AA55EF\r\n:00000001FF\r\n");
    // Output here is captured and not a terminal, so the progress comes as lines ending in "%\n".
    const Outcome shown = servoctl({"--emulate=servo.json", "update", "firmware.sfw"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.err.find("%\n"), std::string::npos) << shown.err;

    const Outcome quiet = servoctl({"--emulate=servo.json", "--quiet", "update", "firmware.sfw"});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    // --quiet must leave standard error completely empty on success.
    EXPECT_EQ(quiet.err, "");
}

TEST_F(ServoctlUpdate, PackageCheckReportsSoundAndFaultyPackages) {
    // In ":02001000AA55EF" the bytes 02+00+10+00+AA+55 sum to 0x111, and the two's complement of
    // the low byte 0x11 is the Intel HEX checksum 0xEF, so the EE line is wrong. Both sound cases
    // count 1 record with or without the ":00000001FF" end record, and "1a2b" matches 1A2B.
    const struct {
        std::string listing;
        Args options;
        int code;
        bool ok;
        std::string fault;
    } cases[] = {
        {"@1A2B\n$0000\n:02001000AA55EF\n:00000001FF\n", {}, 0, true, ""},
        {"@1A2B\n:02001000AA55EF\n", {"--boot-id", "1a2b"}, 0, true, ""},
        {"@1A2B\n:02001000AA55EF\n", {"--boot-id", "1A2C"}, 3, false,
         "This package does not fit this servo: it is made for boot id 1A2B, the servo's bootloader is 1A2C."},
        {"@1A2B\n:02001000AA55EE\n", {}, 3, false,
         "Bad package, line 1: the record's checksum is 0xEE, its bytes make 0xEF"},
        {"@1A2B\n:02001000AA55EF\n", {"--package-key", "00112233445566778899AABBCCDDEEFF"}, 3, false,
         "Package error: not a firmware package for this key (its header does not decrypt)"},
    };
    // package() rewrites firmware.sfw for each case.
    for (const auto& c : cases) {
        package(c.listing);
        Args arguments{"package", "check", "firmware.sfw", "--json"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Outcome run = servoctl(arguments);
        EXPECT_EQ(run.exitCode, c.code) << ::testing::PrintToString(c.options) << run.err;
        // Standard output is parsed even when the check fails, so a failure must still print JSON
        // with "ok" false and a "fault".
        const nlohmann::json result = nlohmann::json::parse(run.out);
        EXPECT_EQ(result["ok"], c.ok) << run.out;
        if (c.ok) {
            EXPECT_EQ(result["bootId"], "1A2B");
            EXPECT_EQ(result["records"], 1);
            EXPECT_EQ(result["dataBytes"], 2);
        } else {
            EXPECT_EQ(result["fault"], c.fault);
        }
    }
}

// bad.sfw has a wrong checksum and other.sfw is made for boot id 1A2C; both are built before the
// cases run.
TEST_F(ServoctlUpdate, RefusalsAndUsageErrorsKeepTheirExitCodes) {
    package("@1A2B\n:02001000AA55EE\n", "bad.sfw");
    package("@1A2C\n:02001000AA55EF\n", "other.sfw");
    // flash-export needs --emulate (exit 2 without it) and a state file that exists (exit 3), and
    // a three-digit --boot-id is a usage error.
    const struct {
        Args arguments;
        int code;
        std::string message;
    } cases[] = {
        {{"--emulate=servo.json", "update", "bad.sfw"}, 3, "Bad package, line 1"},
        {{"--emulate=servo.json", "update", "other.sfw"}, 3, "This package does not fit this servo"},
        {{"--emulate=servo.json", "update", "missing.sfw"}, 3, "the package file cannot be opened"},
        {{"flash-export", "flash.hex"}, 2, "--emulate"},
        {{"--emulate=none.json", "flash-export", "-"}, 3, "no flash to export: none.json does not exist"},
        {{"--emulate", "flash-export", "-"}, 3, "no flash to export: --emulate without a file"},
        {{"package", "check", "bad.sfw", "--boot-id", "1A2"}, 2, "4 hexadecimal digits"},
    };
    for (const auto& c : cases) {
        const Outcome run = servoctl(c.arguments);
        EXPECT_EQ(run.exitCode, c.code) << ::testing::PrintToString(c.arguments);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << ::testing::PrintToString(c.arguments) << ": " << run.err;
    }
    const Outcome exported = servoctl({"--emulate=servo.json", "flash-export", "flash.hex"});
    // ":00000001FF" alone is an Intel HEX file with no data records; the exit code of this export
    // is not checked.
    EXPECT_EQ(readText(path("flash.hex")), ":00000001FF\r\n") << "a refused package programs nothing";
}

}  // namespace
