// servoctl list, info, read, save and write end to end on the virtual servo,
// whose state file carries the servo from one run to the next.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// code is the exit status, or -1 when the process did not exit normally. out and err hold what it
// printed to stdout and stderr.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

class ServoctlDeviceTest : public ::testing::Test {
protected:
    // Each test gets a directory named after itself, so tests never share a state file. Removing
    // the directory first clears anything left by an earlier run.
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("servoctl-device-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The state file is only a path until servoctl or setState writes it, and the emulator
        // starts from its default servo when the file is absent.
        state = (dir / "servo.json").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string text(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs servoctl through the shell with stdout and stderr sent to files and stdin from
    // /dev/null, so it can never wait for input. The arguments are pasted in unquoted.
    Outcome servoctl(const std::string& arguments) {
        const fs::path out = dir / "out.txt", err = dir / "err.txt";
        const std::string command = std::string(SERVOCTL_PATH) + " " + arguments + " >" + out.string() + " 2>" +
                                    err.string() + " </dev/null";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, and WIFEXITED/WEXITSTATUS turn it into the process's
        // exit code.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text(out), text(err)};
    }
    Outcome emulated(const std::string& arguments) { return servoctl("--emulate=" + state + " " + arguments); }
    void setState(const nlohmann::json& servo) {
        // Wraps the given object under "servo", the shape this test expects servoctl to read from
        // the state file.
        std::ofstream(state) << nlohmann::json{{"servo", servo}}.dump();
    }

    fs::path dir;
    std::string state;
};

TEST_F(ServoctlDeviceTest, InfoIdentifiesTheServo) {
    const Outcome run = emulated("info --json");
    ASSERT_EQ(run.code, 0) << run.err;
    const auto info = nlohmann::json::parse(run.out);
    EXPECT_EQ(info["family"], "A");
    EXPECT_EQ(info["firmware"], "V010A03");
    EXPECT_EQ(info["name"], "QEN VSERVO01");
    EXPECT_EQ(info["manufacture"], "2020/3/15");
    EXPECT_EQ(run.err, "Adapter plug-in!\nInfo:Virtual Servo Adapter\nSuccess read parameter!\n");

    const Outcome plain = emulated("info");
    EXPECT_NE(plain.out.find("Firmware: V010A03\nServo Name: QEN VSERVO01\nManufacture: 2020/3/15\n"),
              std::string::npos)
        << plain.out;
}

// Each call is a separate process, so the change can reach the read only through the state file.
TEST_F(ServoctlDeviceTest, WriteThenReadSeesTheChangeInALaterRun) {
    Outcome run = emulated("write --set angle=99 --set inversion=true");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("Success write parameter!"), std::string::npos);
    run = emulated("read --json");
    ASSERT_EQ(run.code, 0) << run.err;
    const auto values = nlohmann::json::parse(run.out);
    EXPECT_EQ(values["angle"], 99);
    EXPECT_EQ(values["inversion"], true);
}

TEST_F(ServoctlDeviceTest, SaveThenWriteAFileBack) {
    ASSERT_EQ(emulated("write --set angle=40").code, 0);
    const std::string file = (dir / "saved.svo").string();
    Outcome run = emulated("save " + file);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string bytes = text(file);
    // A saved file is the 95-byte image, with the angle at index 4.
    ASSERT_EQ(bytes.size(), 95u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 40);

    // Overwrites the angle to 200 before restoring the file, so reading back 40 proves the file
    // was written.
    ASSERT_EQ(emulated("write --set angle=200").code, 0);
    run = emulated("write " + file);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(emulated("read --json").out)["angle"], 40);
}

TEST_F(ServoctlDeviceTest, FamilyBReadShowsItsEditor) {
    // Identity "04010203" gives a servo whose read shows "proptl" and no "angle".
    setState({{"identity", "04010203"}});
    const Outcome run = emulated("read --json");
    ASSERT_EQ(run.code, 0) << run.err;
    const auto values = nlohmann::json::parse(run.out);
    EXPECT_TRUE(values.contains("proptl"));
    EXPECT_FALSE(values.contains("angle"));
}

TEST_F(ServoctlDeviceTest, TraceShowsEveryReport) {
    const Outcome run = emulated("--trace info");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("] > 04 8A 00 00 04"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("] < 04 01 00 00 00 03 01 0A 03"), std::string::npos) << run.err;
    // 0x3B is 59 and 0x24 is 36, so the second chunk reads the 36 bytes after the first 59; 59 +
    // 36 = 95, the image size.
    EXPECT_NE(run.err.find("] > 04 CD 00 3B 24"), std::string::npos) << "second image chunk";
}

TEST_F(ServoctlDeviceTest, ListNamesTheAdapters) {
    const Outcome run = emulated("list");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "virtual:0  \"Virtual Servo Adapter\"\n");
}

TEST_F(ServoctlDeviceTest, FailuresExitWithTheirCodes) {
    std::ofstream(dir / "short.svo") << "abc";
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::string arguments;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"no servo on the adapter", [&] { setState({{"present", false}}); }, "info", 1,
         "Error 02:Please check connect of module!"},
        {"unknown setting", nullptr, "write --set bogus=1", 2, "bogus"},
        {"missing file", nullptr, "write " + (dir / "missing.svo").string(), 3, "Cannot open file"},
        {"file of the wrong size", nullptr, "write " + (dir / "short.svo").string(), 3, "short.svo"},
        {"save without a file", nullptr, "save", 2, "FILE"},
        {"family C cannot take settings", [&] { setState({{"identity", "02010A01"}}); }, "write --set angle=3", 2,
         "family C"},
        {"bad state file", [&] { std::ofstream(state) << "{"; }, "info", 3, "not a valid state file"},
        {"no adapter at the path", nullptr, "", 1, "no adapter at"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a state file, so the default servo applies unless its setup
        // writes one.
        fs::remove(state);
        if (c.setup) c.setup();
        // The case with empty arguments points --device at a file that does not exist instead of
        // using the emulator.
        const Outcome run = c.arguments.empty() ? servoctl("--device " + (dir / "hidraw9").string() + " info")
                                            : emulated(c.arguments);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // A write refused for bad settings leaves the servo as it was.
    fs::remove(state);
    // One bad setting fails the whole command with code 2. With the state file removed, the angle
    // reads back as the default 120, showing the good angle=77 was not applied either.
    ASSERT_EQ(emulated("write --set angle=77 --set bogus=1").code, 2);
    EXPECT_EQ(nlohmann::json::parse(emulated("read --json").out)["angle"], 120);
}

TEST_F(ServoctlDeviceTest, HelpGivesAnExampleForEachCommand) {
    for (const char* command : {"list", "info", "read", "save", "write"}) {
        // Help is requested without --emulate, so it needs no servo or state file.
        const Outcome run = servoctl(std::string(command) + " --help");
        EXPECT_EQ(run.code, 0) << command;
        EXPECT_NE(run.out.find("Example: servoctl"), std::string::npos) << command;
    }
}

}  // namespace
