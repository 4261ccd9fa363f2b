// servoctl svo, run as a separate program the way a user runs it.
#include "servoctl_fixture.h"

#include <nlohmann/json.hpp>

namespace {

using servoprog::testing_support::Outcome;

// Runs servoctl svo on 95-byte image files in the test folder.
class SvoCommand : public servoprog::testing_support::ServoctlTest {
protected:
    std::string file(const std::string& name) { return path(name).string(); }

    // An image with a name and a date that no editor covers.
    std::vector<unsigned char> servoImage() {
        // Every byte starts at zero, so only the bytes set below differ from what svo new writes.
        std::vector<unsigned char> bytes(95, 0);
        // ShowPrintsJsonAndATable reads byte 4 back as angle 201 and byte 19 as pwm 153.
        bytes[4] = 201;
        bytes[19] = 153;
        bytes[37] = 0x80;  // overload on
        bytes[53] = 73;
        bytes[54] = 83;
        bytes[48] = 13;
        // Copies the eight characters without the string's terminating zero into bytes 64 to 71.
        for (int i = 0; i < 8; ++i) bytes[64 + i] = static_cast<unsigned char>("SERVO-X1"[i]);
        bytes[90] = 0xEE;
        return bytes;
    }
};

// svo new must write 95 zeros, refuse to replace an existing file with exit code 2 and a hint at
// --force, and overwrite only when --force is given.
TEST_F(SvoCommand, NewWritesZerosAndWillNotReplaceWithoutForce) {
    EXPECT_EQ(servoctl({"svo", "new", file("a.svo")}).exitCode, 0);
    EXPECT_EQ(readBytes(path("a.svo")), std::vector<unsigned char>(95, 0));

    writeBytes(path("a.svo"), servoImage());
    const Outcome refused = servoctl({"svo", "new", file("a.svo")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("--force"), std::string::npos);
    EXPECT_EQ(readBytes(path("a.svo")), servoImage());

    EXPECT_EQ(servoctl({"svo", "new", "--force", file("a.svo")}).exitCode, 0);
    EXPECT_EQ(readBytes(path("a.svo")), std::vector<unsigned char>(95, 0));
}

TEST_F(SvoCommand, ShowPrintsJsonAndATable) {
    writeBytes(path("a.svo"), servoImage());
    const Outcome json = servoctl({"svo", "show", "--json", file("a.svo")});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const auto values = nlohmann::json::parse(json.out);
    EXPECT_EQ(values["angle"], 201);
    EXPECT_EQ(values["pwm"], 153);
    EXPECT_EQ(values["overload"], true);
    // This is matched as raw text, so key order, adjacency and three decimal places are all
    // checked, not just the values.
    EXPECT_NE(json.out.find("\"l1_time\":8.466,\"l1_power\":28.627,"), std::string::npos) << json.out;

    const Outcome table = servoctl({"svo", "show", file("a.svo")});
    EXPECT_EQ(table.exitCode, 0);
    EXPECT_NE(table.out.find("Servo Angle: 201"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("PWM Power: 60.0 %"), std::string::npos) << table.out;

    const Outcome familyB = servoctl({"svo", "show", "--family", "b", "--json", file("a.svo")});
    // Whole-object equality means family b must show exactly these three settings.
    EXPECT_EQ(nlohmann::json::parse(familyB.out), nlohmann::json::parse(R"({"inversion":false,"pwm":100,"proptl":83})"));
}

TEST_F(SvoCommand, SetEditsThroughTheEditorAndKeepsTheRest) {
    writeBytes(path("a.svo"), servoImage());
    const Outcome run = servoctl({"svo", "set", file("a.svo"), "narrow_band=true", "neutral=-5", "lost_signal=1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // Starts from the written image and overwrites only the listed bytes, so a change to any other
    // byte fails the comparison.
    auto expected = servoImage();
    const std::vector<std::pair<int, int>> changed = {
        {0, 0x19}, {1, 0x1F}, {2, 0x0A}, {3, 0xC4},   // narrow-band limits
        {4, 100}, {5, 100}, {6, 123}, {12, 0x10},      // half the angle; neutral; sensitivity
        {15, 133}, {17, 153}, {18, 153},               // PWM power copies
        {37, 0x80 | 0x40 | 0x08},                      // overload, keep position, narrow band
        {10, 0}, {11, 50}, {39, 0}, {40, 50}, {41, 0}, {42, 50}, {43, 0}, {44, 50}};
    for (const auto& [at, value] : changed) expected[at] = static_cast<unsigned char>(value);
    EXPECT_EQ(readBytes(path("a.svo")), expected);  // 53 and 54 come back as read
}

// With --family b the edit changes bytes 18, 37 and 54 only, and byte 37 keeps its 0x80 bit.
TEST_F(SvoCommand, SetFamilyB) {
    writeBytes(path("b.svo"), servoImage());
    ASSERT_EQ(servoctl({"svo", "set", "--family", "b", file("b.svo"), "inversion=true", "proptl=5"}).exitCode, 0);
    auto expected = servoImage();
    expected[18] = 100;
    expected[37] = 0x83;
    expected[54] = 5;
    EXPECT_EQ(readBytes(path("b.svo")), expected);
}

TEST_F(SvoCommand, BadSettingsAndBadFilesWriteNothing) {
    writeBytes(path("a.svo"), servoImage());
    // Exit code 2 goes with a bad setting or option, and 3 with a file that is missing or not 95
    // bytes long.
    const struct {
        Args arguments;
        int code;
        std::string message;
    } cases[] = {
        {{"svo", "set", file("a.svo"), "angle=20", "ssr=maybe"}, 2, "ssr must be true or false, not 'maybe'"},
        {{"svo", "set", file("a.svo"), "colour=red"}, 2, "unknown setting 'colour'"},
        {{"svo", "set", "--family", "c", file("a.svo"), "angle=1"}, 2, "--family"},
        {{"svo", "show", file("short.svo")}, 3, "Cannot load " + file("short.svo") + ": it holds 10 bytes"},
        {{"svo", "set", file("short.svo"), "angle=1"}, 3, "holds exactly 95"},
        {{"svo", "show", file("missing.svo")}, 3, "Cannot open file " + file("missing.svo")},
        {{"svo", "set", file("missing.svo"), "angle=1"}, 3, "Cannot open file " + file("missing.svo")},
    };
    // This file is made after the table is built, which is fine because the table holds only
    // strings.
    writeBytes(path("short.svo"), std::vector<unsigned char>(10, 1));
    for (const auto& c : cases) {
        const Outcome run = servoctl(c.arguments);
        EXPECT_EQ(run.exitCode, c.code) << ::testing::PrintToString(c.arguments);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << ::testing::PrintToString(c.arguments) << ": " << run.err;
    }
    // The first case also has a valid angle=20, so this checks that one bad setting stops the
    // whole set and nothing is written.
    EXPECT_EQ(readBytes(path("a.svo")), servoImage());
    EXPECT_EQ(readBytes(path("short.svo")), std::vector<unsigned char>(10, 1));
    // A failed set does not create a file it could not open.
    EXPECT_FALSE(std::filesystem::exists(path("missing.svo")));
}

TEST_F(SvoCommand, EveryCommandHasHelpWithAnExample) {
    for (const char* command : {"show", "set", "new"}) {
        const Outcome run = servoctl({"svo", command, "--help"});
        EXPECT_EQ(run.exitCode, 0) << command;
        EXPECT_NE(run.out.find(std::string("Example: servoctl svo ") + command), std::string::npos) << run.out;
    }
}

}  // namespace
