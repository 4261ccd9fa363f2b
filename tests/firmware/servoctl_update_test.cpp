// servoctl update, package check and flash-export, run as a separate program
// against the virtual servo, with packages made by an independent pipeline:
// objcopy for the Intel HEX, the openssl command line for the encryption.
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The exit code of one servoctl run with everything it wrote to stdout and stderr.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Reads the whole file as raw bytes; a file that cannot be opened reads as an empty string.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ServoctlUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid and the test name make the directory unique to one test in one process, so no
        // two runs share a package or emulator state.
        dir = fs::temp_directory_path() / ("servoctl-update-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        // The emulator state file passed by --emulate; it lives in dir, so each test starts from a
        // fresh virtual servo.
        state = dir / "servo.json";
    }
    void TearDown() override { fs::remove_all(dir); }

    int Shell(const std::string& command) const {
        // Each command runs from dir, so relative names such as firmware.sfw and out.txt resolve
        // there.
        const int status = std::system(("cd '" + dir.string() + "' && " + command).c_str());
        // The exit status counts only for a normal exit; a command ended by a signal gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    Outcome Servoctl(const std::string& arguments) const {
        // Output goes to files in dir and is read back after the process ends, so stdout and
        // stderr stay apart.
        const int code = Shell(std::string("'") + SERVOCTL + "' " + arguments + " >out.txt 2>err.txt");
        return {code, Slurp(dir / "out.txt"), Slurp(dir / "err.txt")};
    }

    // The listing encrypted into the package container with the standard key
    // (16 bytes 0x5A): header block by ECB, body by CBC from a zero vector,
    // zero-filled to whole blocks.
    fs::path Package(const std::string& listing, const std::string& name = "firmware.sfw") const {
        // The listing length goes little-endian into the header's first four bytes, and the other
        // twelve stay 'x'. A 38-byte listing, for example, gives the bytes 0x26 0x00 0x00 0x00.
        const std::uint32_t length = static_cast<std::uint32_t>(listing.size());
        std::string header(16, 'x');
        for (int i = 0; i < 4; ++i) header[i] = static_cast<char>(length >> (8 * i));
        std::string body = listing;
        // Rounds up to whole 16-byte blocks, 38 to 48 for example, because -nopad makes openssl
        // refuse a partial block.
        body.resize((body.size() + 15) / 16 * 16, '\0');
        std::ofstream(dir / "header.bin", std::ios::binary) << header;
        std::ofstream(dir / "body.bin", std::ios::binary) << body;
        const std::string key = "5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A";
        // All steps are chained with &&, so one exit code of 0 means both encryptions and the
        // concatenation worked and the intermediate files are removed.
        EXPECT_EQ(Shell("openssl enc -aes-128-ecb -nopad -K " + key + " -in header.bin -out header.enc && "
                        "openssl enc -aes-128-cbc -nopad -K " + key + " -iv 00000000000000000000000000000000 "
                        "-in body.bin -out body.enc && cat header.enc body.enc > '" + name + "' && "
                        "rm header.bin body.bin header.enc body.enc"),
                  0);
        return dir / name;
    }

    fs::path dir;
    fs::path state;
};

TEST_F(ServoctlUpdate, FlashEqualsTheBinaryAfterAnUpdateFromAnObjcopyListing) {
    // A fixed seed gives the same 1500 bytes on every run, so a failure can be reproduced.
    std::vector<char> binary(1500);
    std::mt19937 random(42);
    for (char& byte : binary) byte = static_cast<char>(random());
    std::ofstream(dir / "firmware.bin", std::ios::binary).write(binary.data(), static_cast<std::streamsize>(binary.size()));
    // objcopy writes the Intel HEX records, so the listing does not come from servoctl's own code.
    ASSERT_EQ(Shell("objcopy -I binary -O ihex firmware.bin firmware.ihex"), 0);
    // The header and an erase line come before objcopy's records.
    Package("@1A2B\r\n$0000\r\n" + Slurp(dir / "firmware.ihex"));

    const Outcome update = Servoctl("--emulate=servo.json update firmware.sfw");
    ASSERT_EQ(update.code, 0) << update.err;
    EXPECT_NE(update.err.find("Boot Version:V103\n"), std::string::npos) << update.err;
    EXPECT_NE(update.err.find("\nSuccess Update!\n"), std::string::npos) << update.err;

    const Outcome exported = Servoctl("--emulate=servo.json flash-export flash.hex");
    ASSERT_EQ(exported.code, 0) << exported.err;
    ASSERT_EQ(Shell("objcopy -I ihex -O binary flash.hex flash.bin"), 0);
    // Converted back to binary, the exported flash must match the original bytes exactly.
    EXPECT_EQ(Slurp(dir / "flash.bin"), std::string(binary.begin(), binary.end()));
}

TEST_F(ServoctlUpdate, PackageCheckReportsSoundAndFaultyPackages) {
    const struct {
        std::string listing;
        std::string options;
        int code;
        bool ok;
        std::string fault;
    } cases[] = {
        {"@1A2B\n$0000\n:02001000AA55EF\n:00000001FF\n", "", 0, true, ""},
        {"@1A2B\n:02001000AA55EF\n", "--boot-id 1a2b", 0, true, ""},
        {"@1A2B\n:02001000AA55EF\n", "--boot-id 1A2C", 3, false,
         "This package does not fit this servo: it is made for boot id 1A2B, the servo's bootloader is 1A2C."},
        {"@1A2B\n:02001000AA55EE\n", "", 3, false,
         "Bad package, line 1: the record's checksum is 0xEE, its bytes make 0xEF"},
        {"@1A2B\n:02001000AA55EF\n", "--package-key 00112233445566778899AABBCCDDEEFF", 3, false,
         "Package error: not a firmware package for this key (its header does not decrypt)"},
    };
    // Each case writes firmware.sfw again with the standard key, replacing the previous case's
    // file.
    for (const auto& c : cases) {
        Package(c.listing);
        const Outcome run = Servoctl("package check firmware.sfw --json " + c.options);
        // Exit code 0 means the package passed and 3 means a fault; both print JSON on stdout.
        EXPECT_EQ(run.code, c.code) << c.options << run.err;
        const nlohmann::json result = nlohmann::json::parse(run.out);
        EXPECT_EQ(result["ok"], c.ok) << run.out;
        if (c.ok) {
            EXPECT_EQ(result["bootId"], "1A2B");
            // records counts data records only: the first case's erase line "$0000" does not raise
            // it above 1.
            EXPECT_EQ(result["records"], 1);
            EXPECT_EQ(result["dataBytes"], 2);
        } else {
            EXPECT_EQ(result["fault"], c.fault);
        }
    }
}

TEST_F(ServoctlUpdate, RefusalsAndUsageErrorsKeepTheirExitCodes) {
    Package("@1A2B\n:02001000AA55EE\n", "bad.sfw");
    Package("@1A2C\n:02001000AA55EF\n", "other.sfw");
    const struct {
        std::string arguments;
        int code;
        std::string message;
    } cases[] = {
        {"--emulate=servo.json update bad.sfw", 3, "Bad package, line 1"},
        {"--emulate=servo.json update other.sfw", 3, "This package does not fit this servo"},
        {"--emulate=servo.json update missing.sfw", 3, "the package file cannot be opened"},
        {"flash-export flash.hex", 2, "--emulate"},
        {"package check bad.sfw --boot-id 1A2", 2, "4 hexadecimal digits"},
    };
    // Exit code 3 marks a refused or unreadable package, 2 a usage error, and in each case stderr
    // names the reason.
    for (const auto& c : cases) {
        const Outcome run = Servoctl(c.arguments);
        EXPECT_EQ(run.code, c.code) << c.arguments;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << ": " << run.err;
    }
    const Outcome exported = Servoctl("--emulate=servo.json flash-export flash.hex");
    // After all the refusals, the export holds only an end-of-file record, so no refused package
    // wrote any flash.
    EXPECT_EQ(Slurp(dir / "flash.hex"), ":00000001FF\r\n") << "a refused package programs nothing";
}

}  // namespace
