// servoctl diff end to end: two files, a file and the virtual servo, and the
// exit codes that tell equal from different.
#include "servoctl_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using servoprog::testing_support::Outcome;

class ServoctlDiffTest : public servoprog::testing_support::ServoctlTest {
protected:
    // The 95 bytes the virtual servo holds, from its state file (a save
    // would keep only what the editor shows).
    std::vector<unsigned char> servoImage() {
        const Outcome run = emulated({"info"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string hex = nlohmann::json::parse(readText(stateFile()))["servo"]["memory"];
        std::vector<unsigned char> bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return bytes;
    }
    std::string file(const std::string& name, const std::vector<unsigned char>& bytes) const {
        writeBytes(path(name), bytes);
        return path(name).string();
    }
};

TEST_F(ServoctlDiffTest, EqualFilesExitZeroAndPrintNothing) {
    const auto image = servoImage();
    const Outcome run = servoctl({"diff", file("a.svo", image), file("b.svo", image)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST_F(ServoctlDiffTest, DifferingFilesNameSettingsThenBytes) {
    auto image = servoImage();
    const std::string a = file("a.svo", image);
    image[4] = image[5] = 99;  // angle and its copy
    image[64] = 'W';           // the name: no setting covers it
    const std::string b = file("b.svo", image);
    Outcome run = servoctl({"diff", a, b});
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_EQ(run.out, "angle: 120 -> 99\nbyte 64: 0x56 -> 0x57\n");

    run = servoctl({"diff", a, b, "--json"});
    EXPECT_EQ(run.exitCode, 4) << run.err;
    const auto out = nlohmann::json::parse(run.out);
    EXPECT_EQ(out["equal"], false);
    ASSERT_EQ(out["settings"].size(), 1u);
    EXPECT_EQ(out["settings"][0]["name"], "angle");
    EXPECT_EQ(out["settings"][0]["a"], 120);
    EXPECT_EQ(out["settings"][0]["b"], 99);
    ASSERT_EQ(out["bytes"].size(), 1u);
    EXPECT_EQ(out["bytes"][0]["offset"], 64);
    EXPECT_EQ(out["bytes"][0]["a"], 0x56);
    EXPECT_EQ(out["bytes"][0]["b"], 0x57);
}

// Times in steps of 0.102 s and powers in steps of 100/255 % with three
// decimals, enough to read back as the same byte; in JSON as numbers.
TEST_F(ServoctlDiffTest, ValuesShowWithThePrecisionOfTheirUnit) {
    auto image = servoImage();
    image[37] |= 0x80;  // overload protection on: the levels are shown
    image[53] = 73;     // 28.627... %
    image[54] = 10;     // 1.02 s
    const std::string a = file("a.svo", image);
    image[53] = 74;  // 29.019... %
    image[54] = 49;  // 4.998 s, 4.997999999999999 in a double
    const std::string b = file("b.svo", image);
    Outcome run = servoctl({"diff", a, b});
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_EQ(run.out, "l1_time: 1.020 -> 4.998 s\nl1_power: 28.627 -> 29.020 %\n");

    run = servoctl({"diff", a, b, "--json"});
    const auto out = nlohmann::json::parse(run.out);
    ASSERT_EQ(out["settings"].size(), 2u);
    EXPECT_TRUE(out["settings"][0]["b"].is_number()) << run.out;
    EXPECT_DOUBLE_EQ(out["settings"][0]["b"].get<double>(), 4.998);
    EXPECT_DOUBLE_EQ(out["settings"][1]["a"].get<double>(), 28.627);
    EXPECT_NE(run.out.find("\"b\":4.998,"), std::string::npos) << run.out;
}

TEST_F(ServoctlDiffTest, FamilyChoosesTheSettings) {
    auto image = servoImage();
    const std::string a = file("a.svo", image);
    image[4] = image[5] = 99;
    const std::string b = file("b.svo", image);
    // Family B's editor has no angle: the bytes show instead.
    const Outcome run = servoctl({"diff", a, b, "--family", "b"});
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_EQ(run.out.find("angle:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("0x78 -> 0x63"), std::string::npos) << run.out;
}

TEST_F(ServoctlDiffTest, FileAgainstTheServo) {
    auto image = servoImage();
    const std::string same = file("same.svo", image);
    Outcome run = emulated({"diff", same});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");

    image[4] = image[5] = 99;
    const std::string other = file("other.svo", image);
    run = emulated({"diff", other, "servo"});
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_EQ(run.out, "angle: 99 -> 120\n");
    run = emulated({"diff", "servo", other});
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_EQ(run.out, "angle: 120 -> 99\n");
}

TEST_F(ServoctlDiffTest, AMissingFileIsBadInput) {
    const Outcome run = emulated({"diff", path("missing.svo").string()});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "");
}

}  // namespace
