// servoctl's safe Write end to end on the virtual servo: the backup kept
// before it, backups and restore.
#include "servoctl_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using servoprog::testing_support::Outcome;

class ServoctlBackupTest : public servoprog::testing_support::ServoctlTest {
protected:
    fs::path backupFolder() const { return path("data") / "servoprog" / "backups"; }
    nlohmann::json backups() const {
        const Outcome run = servoctl({"backups", "--json"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return nlohmann::json::parse(run.out);
    }
    int angle() const { return nlohmann::json::parse(emulated({"read", "--json"}).out)["angle"]; }
};

TEST_F(ServoctlBackupTest, WriteKeepsWhatTheServoHeldBefore) {
    EXPECT_EQ(backups().size(), 0u);
    const Outcome run = emulated({"write", "--set", "angle=99"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto list = backups();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["servo"], "QEN-VSERVO01");
    EXPECT_EQ(list[0]["firmware"], "V010A03");
    EXPECT_EQ(list[0]["family"], "A");
    const fs::path file = list[0]["file"].get<std::string>();
    EXPECT_EQ(file.parent_path(), backupFolder());
    EXPECT_NE(run.err.find("Backup: " + file.string()), std::string::npos) << run.err;
    // The servo's angle before the Write, not the one written.
    const auto bytes = readBytes(file);
    ASSERT_EQ(bytes.size(), 95u);
    EXPECT_EQ(bytes[4], 120);
    EXPECT_EQ(angle(), 99);

    const Outcome plain = servoctl({"backups"});
    EXPECT_NE(plain.out.find("  QEN-VSERVO01  V010A03  " + file.string() + "\n"), std::string::npos) << plain.out;
}

TEST_F(ServoctlBackupTest, ABackupThatCannotBeWrittenStopsTheWrite) {
    // A file where the folder would be: no backup can be made there.
    fs::create_directories(path("data"));
    std::ofstream(path("data") / "servoprog") << "in the way";
    const Outcome run = emulated({"write", "--set", "angle=99"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot keep a backup of the servo's parameters, so nothing was written"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("Success write parameter!"), std::string::npos) << run.err;
    EXPECT_EQ(angle(), 120);
}

// Folder names on Linux are bytes: one that is not UTF-8 is still listed,
// its odd bytes shown as U+FFFD, rather than the listing ending the program.
TEST_F(ServoctlBackupTest, JsonListingOfAFolderWhoseNameIsNotUtf8) {
    ::setenv("XDG_DATA_HOME", (path("data") / "\xff").c_str(), 1);
    ASSERT_EQ(emulated({"write"}).exitCode, 0);
    const Outcome run = servoctl({"backups", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto list = nlohmann::json::parse(run.out);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(list[0]["file"].get<std::string>().find("/data/\uFFFD/servoprog/backups/"), std::string::npos)
        << run.out;
}

TEST_F(ServoctlBackupTest, RestoreWritesTheNewestBackupBack) {
    ASSERT_EQ(emulated({"write", "--set", "angle=99"}).exitCode, 0);
    ASSERT_EQ(emulated({"write", "--set", "angle=60"}).exitCode, 0);
    ASSERT_EQ(angle(), 60);
    Outcome run = emulated({"restore"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(angle(), 99);
    // The restore kept the servo's state before it, too.
    EXPECT_EQ(backups().size(), 3u);

    // By name: the first backup, taken before any change.
    const std::string first = fs::path(backups()[2]["file"].get<std::string>()).filename();
    run = emulated({"restore", first});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(angle(), 120);
}

TEST_F(ServoctlBackupTest, RestoreWithoutBackupsIsBadInput) {
    const Outcome run = emulated({"restore"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("no backups in " + backupFolder().string()), std::string::npos) << run.err;
}

struct VerifyCase {
    unsigned offset;
    unsigned storedAs;
    std::string named;  // the line that names the difference
};

class ServoctlVerifyTest : public ServoctlBackupTest, public ::testing::WithParamInterface<VerifyCase> {
protected:
    void faultyServo() const {
        std::ofstream(stateFile()) << nlohmann::json{
            {"servo", {{"stores_byte", {{"offset", GetParam().offset}, {"as", GetParam().storedAs}}}}}}
                                          .dump();
    }
};

TEST_P(ServoctlVerifyTest, AServoThatStoresAByteDifferentlyFailsTheWrite) {
    faultyServo();
    const Outcome run = emulated({"write", "--set", "angle=99"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("verify failed"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("(sent -> read back): " + GetParam().named + "\n"), std::string::npos) << run.err;
    // The backup of the state before the Write is named for going back.
    ASSERT_EQ(backups().size(), 1u);
    EXPECT_NE(run.err.find(backups()[0]["file"].get<std::string>()), std::string::npos) << run.err;
}

TEST_P(ServoctlVerifyTest, NoVerifyTrustsTheWrite) {
    faultyServo();
    const Outcome run = emulated({"write", "--set", "angle=99", "--no-verify"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("verify failed"), std::string::npos) << run.err;
}

TEST_P(ServoctlVerifyTest, RestoreVerifiesToo) {
    ASSERT_EQ(emulated({"write", "--set", "angle=99"}).exitCode, 0);
    ASSERT_EQ(emulated({"write", "--set", "angle=60"}).exitCode, 0);
    nlohmann::json state = nlohmann::json::parse(readText(stateFile()));
    state["servo"]["stores_byte"] = {{"offset", GetParam().offset}, {"as", GetParam().storedAs}};
    std::ofstream(stateFile()) << state.dump();
    const Outcome run = emulated({"restore"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("verify failed"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Faults, ServoctlVerifyTest,
                         ::testing::Values(VerifyCase{4, 7, "angle: 99 -> 7"},
                                           VerifyCase{64, 0x41, "byte 64: 0x56 -> 0x41"}));

}  // namespace
