// servoctl list, info, read, save and write end to end on the virtual servo,
// whose state file carries the servo from one run to the next.
#include "servoctl_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using servoprog::testing_support::Outcome;

// Replaces the state file with one holding only the given servo fields, for example {"present":
// false}.
class ServoctlDeviceTest : public servoprog::testing_support::ServoctlTest {
protected:
    void setState(const nlohmann::json& servo) const {
        std::ofstream(stateFile()) << nlohmann::json{{"servo", servo}}.dump();
    }
};

TEST_F(ServoctlDeviceTest, InfoIdentifiesTheServo) {
    const Outcome run = emulated({"info", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto info = nlohmann::json::parse(run.out);
    EXPECT_EQ(info["family"], "A");
    EXPECT_EQ(info["firmware"], "V010A03");
    EXPECT_EQ(info["name"], "QEN VSERVO01");
    EXPECT_EQ(info["manufacture"], "2020/3/15");
    // Standard error carries the log lines, leaving standard output to the JSON alone.
    EXPECT_EQ(run.err, "Adapter plug-in!\nInfo:Virtual Servo Adapter\nSuccess read parameter!\n");

    const Outcome plain = emulated({"info"});
    EXPECT_NE(plain.out.find("Firmware: V010A03\nServo Name: QEN VSERVO01\nManufacture: 2020/3/15\n"),
              std::string::npos)
        << plain.out;
}

// What a write sets, numbers and the names of values alike, a read in a
// later run finds on the servo.
TEST_F(ServoctlDeviceTest, WriteThenReadSeesTheChangeInALaterRun) {
    // Each case pairs settings with what a later read reports. Named values come back as numbers:
    // keep reads 1 and LOW reads 3.
    const struct {
        Args settings;
        nlohmann::json read;
    } cases[] = {
        {{"--set", "angle=99", "--set", "inversion=true"}, {{"angle", 99}, {"inversion", true}}},
        {{"--set", "lost_signal=keep", "--set", "sensitivity=LOW"}, {{"lost_signal", 1}, {"sensitivity", 3}}},
    };
    for (const auto& c : cases) {
        // Labels any failure inside the loop with the case's settings.
        SCOPED_TRACE(::testing::PrintToString(c.settings));
        Args write{"write"};
        write.insert(write.end(), c.settings.begin(), c.settings.end());
        Outcome run = emulated(write);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find("Success write parameter!"), std::string::npos);
        run = emulated({"read", "--json"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto values = nlohmann::json::parse(run.out);
        // Only the keys listed in the case are compared.
        for (const auto& [name, value] : c.read.items()) EXPECT_EQ(values[name], value) << name;
    }
}

TEST_F(ServoctlDeviceTest, SaveThenWriteAFileBack) {
    // The angle is set to 40 first so the saved file differs from the 200 written later.
    ASSERT_EQ(emulated({"write", "--set", "angle=40"}).exitCode, 0);
    const std::string file = path("saved.svo").string();
    Outcome run = emulated({"save", file});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string bytes = readText(file);
    ASSERT_EQ(bytes.size(), 95u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 40);

    ASSERT_EQ(emulated({"write", "--set", "angle=200"}).exitCode, 0);
    // Writing the saved file replaces the whole image, so the angle returns to 40.
    run = emulated({"write", file});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(emulated({"read", "--json"}).out)["angle"], 40);
}

// The file holds the servo's whole image, its name and date too, so a diff
// against the same servo finds nothing; a name without a suffix gets .svo.
TEST_F(ServoctlDeviceTest, SaveThenDiffOnTheSameServoIsEqual) {
    Outcome run = emulated({"save", "d"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Only "d.svo" exists, because the suffix was added.
    EXPECT_FALSE(std::filesystem::exists(path("d")));
    const std::string bytes = readText(path("d.svo"));
    ASSERT_EQ(bytes.size(), 95u);
    // The name's eight bytes at offset 64 and three bytes at offset 48 are part of the file, so a
    // diff against the same servo matches.
    EXPECT_EQ(bytes.substr(64, 8), "VSERVO01");
    EXPECT_EQ(bytes.substr(48, 3), std::string("\x0f\x03\x14", 3));
    run = emulated({"diff", "d.svo"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // Exit code 0 with empty output means no difference was found.
    EXPECT_EQ(run.out, "");
}

TEST_F(ServoctlDeviceTest, SaveKeepsAnExistingFileUnlessForced) {
    const std::string file = path("mine.svo").string();
    std::ofstream(file) << "keep me";
    Outcome run = emulated({"save", file});
    // Exit code 2, and the missing adapter log below shows the refusal came before the servo was
    // touched.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("mine.svo already exists; add --force to replace it"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Adapter plug-in!"), std::string::npos) << "refused before the servo is read";
    EXPECT_EQ(readText(file), "keep me");

    run = emulated({"save", "--force", file});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readText(file).size(), 95u);
}

// A number the servo cannot hold is named with the value it keeps; one it
// holds goes by without a word.
TEST_F(ServoctlDeviceTest, SetSaysWhatANumberIsStoredAs) {
    // Five settings: the two the servo cannot hold exactly get a message, and the two it can get
    // none.
    Outcome run = emulated({"write", "--set", "overload=true", "--set", "l1_time=2.0", "--set", "l2_time=5.1",
                            "--set", "l3_power=29", "--set", "l1_power=60"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("l1_time=2.0 is stored as 1.938\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("l3_power=29 is stored as 28.627\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("l2_time=5.1 is"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("l1_power=60 is"), std::string::npos) << run.err;
    run = emulated({"read"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // read prints the stored value, padded in a column and shown with three decimals.
    EXPECT_NE(run.out.find("l1_time         1.938"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("l2_time         5.100"), std::string::npos) << run.out;
}

// hidraw9 is a path with no adapter. Exit code 2 and no mention of "adapter" prove each setting
// was rejected before the device was opened.
TEST_F(ServoctlDeviceTest, SettingsAreCheckedBeforeTheDevice) {
    // A device path that holds no adapter would fail with 1; the command
    // line is wrong first.
    const struct {
        const char* setting;
        const char* message;
    } cases[] = {
        {"bogus=1", "unknown setting 'bogus'"},
        {"angle=300", "angle must be a whole number from 0 to 255"},
        {"lost_signal=hold", "lost_signal must be 0 (Release)"},
        {"angle", "'angle' is not a setting"},
    };
    // A batch too: a mistyped setting would otherwise fail every servo of it.
    for (const Args& write : {Args{"write"}, Args{"write", "--each", "--count", "3"}}) {
        for (const auto& c : cases) {
            // The word count in the trace label tells the single write from the batch one.
            SCOPED_TRACE(std::string(c.setting) + " with " + std::to_string(write.size()) + " words");
            Args args{"--device", path("hidraw9").string()};
            args.insert(args.end(), write.begin(), write.end());
            args.insert(args.end(), {"--set", c.setting});
            const Outcome run = servoctl(args);
            EXPECT_EQ(run.exitCode, 2) << run.err;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("adapter"), std::string::npos) << run.err;
        }
    }
    // Good settings go on to the device.
    const Outcome run = servoctl({"--device", path("hidraw9").string(), "write", "--set", "lost_signal=keep"});
    // A valid setting reaches the device step, which fails with 1 because there is no adapter at
    // that path.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no adapter at"), std::string::npos) << run.err;
}

TEST_F(ServoctlDeviceTest, FamilyBReadShowsItsEditor) {
    // Identity 04010203 selects family B, whose editor has other setting names.
    setState({{"identity", "04010203"}});
    const Outcome run = emulated({"read", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto values = nlohmann::json::parse(run.out);
    EXPECT_TRUE(values.contains("proptl"));
    EXPECT_FALSE(values.contains("angle"));
}

// Only a family-A image names its servo: a family-B servo's info ends at its firmware.
TEST_F(ServoctlDeviceTest, FamilyBInfoHasNoNameOrDate) {
    setState({{"identity", "04010203"}});
    const Outcome run = emulated({"info"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The output ends with the firmware line, with no name or date lines after the family.
    EXPECT_TRUE(run.out.ends_with("\nFamily: B\nFirmware: V010203\n")) << run.out;
}

TEST_F(ServoctlDeviceTest, TraceShowsEveryReport) {
    const Outcome run = emulated({"--trace", "info"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // In the trace, ">" lines are reports sent and "<" lines are reports received. Both directions
    // are checked.
    EXPECT_NE(run.err.find("] > 04 8A 00 00 04"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("] < 04 01 00 00 00 03 01 0A 03"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("] > 04 CD 00 3B 24"), std::string::npos) << "second image chunk";
}

TEST_F(ServoctlDeviceTest, ListNamesTheAdapters) {
    const Outcome run = emulated({"list"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "virtual:0  \"Virtual Servo Adapter\"\n");
}

// The product string is the adapter's to choose: its escape and newline
// bytes must neither drive the terminal nor forge a line.
TEST_F(ServoctlDeviceTest, ListAndInfoShowTheAdapterNameEscaped) {
    // A product string carrying an escape sequence and a newline.
    std::ofstream(stateFile()) << nlohmann::json{{"adapter", {{"product", "Bad\x1b[2J\nX"}}}}.dump();
    const Outcome list = emulated({"list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // Escape and newline appear as the text \x1b and \n inside the quotes, so the name stays on
    // one line.
    EXPECT_EQ(list.out, "virtual:0  \"Bad\\x1b[2J\\nX\"\n");
    const Outcome info = emulated({"info"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("Adapter: Bad\\x1b[2J\\nX (virtual:0)\n"), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find('\x1b'), std::string::npos) << info.out;
}

// JSON escapes the servo name's characters itself; the terminal's escaped
// form (a doubled backslash, "\x1b") would be another name.
TEST_F(ServoctlDeviceTest, InfoJsonCarriesTheNamesCharacters) {
    ASSERT_EQ(emulated({"info"}).exitCode, 0);
    nlohmann::json state = nlohmann::json::parse(readText(stateFile()));
    std::string memory = state["servo"]["memory"];
    // 16 hex digits cover the eight name bytes at offset 64.
    memory.replace(2 * 64, 16, "411B5C42E9000000");  // A, ESC, backslash, B, e acute (Latin-1)
    state["servo"]["memory"] = memory;
    std::ofstream(stateFile()) << state.dump();
    const Outcome run = emulated({"info", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The trailing zero bytes do not appear in the name, and the Latin-1 byte arrives as U+00E9.
    EXPECT_EQ(nlohmann::json::parse(run.out)["name"], "QEN A\x1b\\B\u00e9") << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "escaped by JSON";
}

TEST_F(ServoctlDeviceTest, AMissingFileIsReportedBeforeTheDevice) {
    const Outcome run = emulated({"write", "missing.svo"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("missing.svo"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Adapter plug-in!"), std::string::npos) << "refused before the servo is read";
}

// Results that standard output cannot take (a redirection onto a full disk)
// are a failure, as for a package written to "-".
TEST_F(ServoctlDeviceTest, ResultsLostOnAFullDiskAreAFailure) {
    // x.svo and y.svo differ only in angle, so the diff below has output to write.
    ASSERT_EQ(servoctl({"svo", "new", "x.svo"}).exitCode, 0);
    ASSERT_EQ(servoctl({"svo", "new", "y.svo"}).exitCode, 0);
    ASSERT_EQ(servoctl({"svo", "set", "y.svo", "angle=5"}).exitCode, 0);
    for (const std::string command : {"svo show x.svo", "--emulate info --json", "diff x.svo y.svo"}) {
        SCOPED_TRACE(command);
        const std::string line =
            "cd '" + dir_.string() + "' && '" SERVOCTL_PATH "' " + command + " > /dev/full 2> err.txt";
        const int status = std::system(line.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << status;
        // A lost result exits with 3.
        EXPECT_EQ(WEXITSTATUS(status), 3);
        EXPECT_NE(readText(path("err.txt")).find("servoctl: Cannot write to standard output"), std::string::npos)
            << readText(path("err.txt"));
    }
}

TEST_F(ServoctlDeviceTest, FailuresExitWithTheirCodes) {
    // A three-byte file, too short to be an image.
    std::ofstream(path("short.svo")) << "abc";
    struct Case {
        const char* what;
        std::function<void()> setup;
        Args arguments;  // empty: no --emulate, a device path that holds no adapter
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"no servo on the adapter", [&] { setState({{"present", false}}); }, {"info"}, 1,
         "Error 02:Please check connect of module!"},
        {"unknown setting", nullptr, {"write", "--set", "bogus=1"}, 2, "bogus"},
        {"missing file", nullptr, {"write", path("missing.svo").string()}, 3, "Cannot open file"},
        {"file of the wrong size", nullptr, {"write", path("short.svo").string()}, 3, "short.svo"},
        {"save without a file", nullptr, {"save"}, 2, "FILE"},
        {"family C cannot take settings", [&] { setState({{"identity", "02010A01"}}); }, {"write", "--set", "angle=3"}, 2,
         "family C"},
        {"bad state file", [&] { std::ofstream(stateFile()) << "{"; }, {"info"}, 3, "not a valid state file"},
        {"no adapter at the path", nullptr, {}, 1, "no adapter at"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The state is removed before each case so its setup starts from nothing; cases without a
        // setup get a fresh servo.
        fs::remove(stateFile());
        if (c.setup) c.setup();
        // Cases with no arguments run against the path that holds no adapter.
        const Outcome run = c.arguments.empty() ? servoctl({"--device", path("hidraw9").string(), "info"})
                                            : emulated(c.arguments);
        EXPECT_EQ(run.exitCode, c.code) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // A write refused for bad settings leaves the servo as it was.
    fs::remove(stateFile());
    // One bad setting refuses the whole write with 2, so the valid angle=77 is not applied and the
    // angle stays at 120.
    ASSERT_EQ(emulated({"write", "--set", "angle=77", "--set", "bogus=1"}).exitCode, 2);
    EXPECT_EQ(nlohmann::json::parse(emulated({"read", "--json"}).out)["angle"], 120);
}

TEST_F(ServoctlDeviceTest, QuietPrintsResultsAndFailuresOnly) {
    Outcome run = emulated({"--quiet", "write", "--set", "angle=99"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // --quiet is also accepted after the subcommand.
    run = emulated({"read", "--json", "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(nlohmann::json::parse(run.out)["angle"], 99);

    // A failure shows the log it explains, then servoctl's own message.
    setState({{"present", false}});
    run = emulated({"--quiet", "info"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    // rfind with a start position of 0 returns 0 only when the text begins with this prefix, so
    // the log must come first, before servoctl's own message.
    EXPECT_EQ(run.err.rfind("Adapter plug-in!\nInfo:Virtual Servo Adapter\nError 02:Please check connect of module!\n"
                            "servoctl: ",
                            0),
              0u)
        << run.err;
}

TEST_F(ServoctlDeviceTest, HelpShowsAnOptionalValueAsOptional) {
    const Outcome run = servoctl({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    // An option whose value is optional is shown with the value in brackets.
    EXPECT_NE(run.out.find("--emulate[=FILE]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--device TEXT"), std::string::npos) << "a required value keeps its blank";
}

TEST_F(ServoctlDeviceTest, VersionIsTheProjects) {
    // With --emulate given as well, --version still prints only the version and exits without a
    // servo.
    for (const Args& args : {Args{"--version"}, Args{"--emulate", "--version"}}) {
        const Outcome run = servoctl(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // SERVOPROG_VERSION is a macro supplied when the tests are built.
        EXPECT_EQ(run.out, "servoctl " SERVOPROG_VERSION "\n");
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(ServoctlDeviceTest, HelpGivesAnExampleForEachCommand) {
    // Each subcommand's own --help must include an example line.
    for (const char* command : {"list", "info", "read", "save", "write"}) {
        const Outcome run = servoctl({command, "--help"});
        EXPECT_EQ(run.exitCode, 0) << command;
        EXPECT_NE(run.out.find("Example: servoctl"), std::string::npos) << command;
    }
}

}  // namespace
