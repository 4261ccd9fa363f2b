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

// Helpers over servoctl runs. Tests change which servo the adapter holds, and what it holds, by
// editing the virtual servo's state file between runs.
class ServoctlBackupTest : public servoprog::testing_support::ServoctlTest {
protected:
    // The folder below the test's "data" directory where these tests expect servoctl to keep
    // backups.
    fs::path backupFolder() const { return path("data") / "servoprog" / "backups"; }
    // Uses EXPECT rather than ASSERT so the parse still runs. Output that is not JSON makes the
    // parse throw, which also fails the test.
    nlohmann::json backups() const {
        const Outcome run = servoctl({"backups", "--json"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return nlohmann::json::parse(run.out);
    }
    // Reads the current angle through a separate emulated run and converts the JSON value to int.
    int angle() const { return nlohmann::json::parse(emulated({"read", "--json"}).out)["angle"]; }

    // The virtual servo's memory and identity as its state file holds them
    // (hexadecimal); the file is made by the first run.
    std::string servoField(const char* field) const {
        // Only the first run creates the state file. info is used because it changes nothing on
        // the servo.
        if (!fs::exists(stateFile())) {
            EXPECT_EQ(emulated({"info"}).exitCode, 0);
        }
        return nlohmann::json::parse(readText(stateFile()))["servo"][field];
    }
    void setServoField(const char* field, const std::string& hex) const {
        // Called for its side effect: it makes sure the state file exists before it is parsed
        // below.
        servoField(field);
        nlohmann::json state = nlohmann::json::parse(readText(stateFile()));
        state["servo"][field] = hex;
        // The whole state is written back, so fields not touched here are kept.
        std::ofstream(stateFile()) << state.dump();
    }
    // Another servo of family A on the adapter: its name's last letter changed.
    void renameServo(char last) const {
        std::string memory = servoField("memory");
        const std::string hex = "0123456789ABCDEF";
        // Byte 71 is the last of the eight name bytes at offsets 64 to 71, where the save test
        // finds "VSERVO01". Each byte is two hex digits, high nibble first, so '2' (0x32) becomes
        // "32".
        memory[2 * 71] = hex[static_cast<unsigned char>(last) >> 4];
        memory[2 * 71 + 1] = hex[static_cast<unsigned char>(last) & 15];
        setServoField("memory", memory);
    }
    // Relies on the listing putting the newest backup first. The restore test also reads index 2
    // as the oldest of three.
    std::string newestBackup() const { return backups()[0]["file"].get<std::string>(); }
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
    // 95 bytes is a whole image. Byte 4 holds the angle (the save test finds 40 there after
    // setting 40), and 120 is the angle the servo had before this write.
    ASSERT_EQ(bytes.size(), 95u);
    EXPECT_EQ(bytes[4], 120);
    EXPECT_EQ(angle(), 99);

    const Outcome plain = servoctl({"backups"});
    // The plain listing prints one line per backup: two spaces, the servo name, the firmware and
    // the path.
    EXPECT_NE(plain.out.find("  QEN-VSERVO01  V010A03  " + file.string() + "\n"), std::string::npos) << plain.out;
}

TEST_F(ServoctlBackupTest, ABackupThatCannotBeWrittenStopsTheWrite) {
    // A file where the folder would be: no backup can be made there.
    fs::create_directories(path("data"));
    // A regular file named servoprog sits where the backup folder's parent directory must go, so
    // the folder cannot be created.
    std::ofstream(path("data") / "servoprog") << "in the way";
    const Outcome run = emulated({"write", "--set", "angle=99"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot keep a backup of the servo's parameters, so nothing was written"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("Success write parameter!"), std::string::npos) << run.err;
    // The servo still has its starting angle, so nothing was written.
    EXPECT_EQ(angle(), 120);
}

// Folder names on Linux are bytes: one that is not UTF-8 is still listed,
// its odd bytes shown as U+FFFD, rather than the listing ending the program.
TEST_F(ServoctlBackupTest, JsonListingOfAFolderWhoseNameIsNotUtf8) {
    ::setenv("XDG_DATA_HOME", (path("data") / "\xff").c_str(), 1);
    // A write with no settings still keeps a backup, which makes the listing below contain exactly
    // one entry.
    ASSERT_EQ(emulated({"write"}).exitCode, 0);
    const Outcome run = servoctl({"backups", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto list = nlohmann::json::parse(run.out);
    ASSERT_EQ(list.size(), 1u);
    // The expected path holds U+FFFD in place of the 0xFF byte of the folder name set above.
    EXPECT_NE(list[0]["file"].get<std::string>().find("/data/\uFFFD/servoprog/backups/"), std::string::npos)
        << run.out;
}

TEST_F(ServoctlBackupTest, RestoreWritesTheNewestBackupBack) {
    ASSERT_EQ(emulated({"write", "--set", "angle=99"}).exitCode, 0);
    ASSERT_EQ(emulated({"write", "--set", "angle=60"}).exitCode, 0);
    // The two writes kept two backups, holding 120 and then 99. The newest holds 99.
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

// Any 95 bytes, even those the editor cannot show, come back exactly: kept
// by a Write that changes one setting, then restored.
TEST_F(ServoctlBackupTest, ARandomImageComesBackByteForByte) {
    std::string random;
    std::uint32_t seed = 12345;
    // A fixed-seed linear congruential generator yields the same 190 hex digits (95 bytes) on
    // every run. Bits 16 to 19 of each step pick the digit.
    for (int i = 0; i < 95 * 2; ++i) {
        seed = seed * 1103515245u + 12345u;
        random += "0123456789ABCDEF"[(seed >> 16) & 15];
    }
    setServoField("memory", random);
    // Two settings change the image, and the ASSERT_NE below confirms the restore has something to
    // undo.
    ASSERT_EQ(emulated({"write", "--set", "angle=7", "--set", "inversion=true"}).exitCode, 0);
    ASSERT_NE(servoField("memory"), random);
    const Outcome run = emulated({"restore"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(servoField("memory"), random);
}

TEST_F(ServoctlBackupTest, RestoreWithoutANameTakesTheNewestOfThisServo) {
    ASSERT_EQ(emulated({"write", "--set", "angle=99"}).exitCode, 0);  // keeps VSERVO01 at 120
    // Changing the name in the state file makes the next write see a different servo.
    renameServo('2');
    ASSERT_EQ(emulated({"write", "--set", "angle=60"}).exitCode, 0);  // keeps VSERVO02 at 99
    renameServo('1');
    // The newest backup is VSERVO02's; this servo's own is the older one.
    const Outcome run = emulated({"restore"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(angle(), 120);
    // Backup file names end with the servo's name and .svo, so this shows which backup was chosen.
    EXPECT_NE(run.err.find("QEN-VSERVO01.svo"), std::string::npos) << run.err;
}

TEST_F(ServoctlBackupTest, RestoreRefusesAnotherServosBackupUnlessTold) {
    ASSERT_EQ(emulated({"write", "--set", "angle=99"}).exitCode, 0);
    const std::string backup = newestBackup();
    renameServo('2');
    // A snapshot of the memory, used to prove that the refused restore wrote nothing.
    const std::string before = servoField("memory");
    Outcome run = emulated({"restore", backup});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(backup + " is a backup of servo QEN VSERVO01 (made 2020/3/15), the servo on the "
                                    "adapter is QEN VSERVO02 (made 2020/3/15); nothing was written"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("Success write parameter!"), std::string::npos) << run.err;
    EXPECT_EQ(servoField("memory"), before);
    EXPECT_EQ(backups().size(), 1u) << "nothing kept, as nothing was to be written";
    // Without a name, nothing of this servo is found.
    run = emulated({"restore"});
    // With no name given and no backup matching this servo, the exit code is 3. The mismatch
    // refusal above exits with 1.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("no backup of this servo, QEN VSERVO02 made 2020/3/15"), std::string::npos) << run.err;
    EXPECT_EQ(servoField("memory"), before);

    // --other-servo overrides the name check only; the next test shows the family check still
    // holds.
    run = emulated({"restore", "--other-servo", backup});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(angle(), 120);
}

TEST_F(ServoctlBackupTest, RestoreRefusesAnotherFamilysBackupAlways) {
    ASSERT_EQ(emulated({"write", "--set", "angle=99"}).exitCode, 0);
    const std::string backup = newestBackup();
    // Changing only the identity switches the servo to family B.
    setServoField("identity", "04010203");  // family B
    const std::string before = servoField("memory");
    // The refusal is the same with and without --other-servo.
    for (const Args& args : {Args{"restore", backup}, Args{"restore", "--other-servo", backup}}) {
        const Outcome run = emulated(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(backup + " is a backup of a family-A servo, the servo on the adapter is of family B; "
                                        "nothing was written"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(servoField("memory"), before);
    }
}

TEST_F(ServoctlBackupTest, RestoreOfAFileThatIsNoBackupIsBadInput) {
    // The file has the right size of 95 zero bytes, but its name is not a backup's. That is enough
    // to refuse it before the adapter is opened.
    std::ofstream(path("plain.svo")) << std::string(95, '\0');
    const Outcome run = emulated({"restore", path("plain.svo").string()});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("is not named as a backup"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Adapter plug-in!"), std::string::npos) << "refused before the servo is touched";
}

TEST_F(ServoctlBackupTest, RestoreWithoutBackupsIsBadInput) {
    const Outcome run = emulated({"restore"});
    EXPECT_EQ(run.exitCode, 3);
    // With no backups, the exit code is 3 and the message names the folder that was searched.
    EXPECT_NE(run.err.find("no backups in " + backupFolder().string()), std::string::npos) << run.err;
}

// offset is the image byte the faulty servo stores wrongly, storedAs is the value it keeps there
// instead, and named is the line expected in the verify failure.
struct VerifyCase {
    unsigned offset;
    unsigned storedAs;
    std::string named;  // the line that names the difference
};

class ServoctlVerifyTest : public ServoctlBackupTest, public ::testing::WithParamInterface<VerifyCase> {
protected:
    void faultyServo() const {
        // Replaces any earlier state with one that names only the fault.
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
    // The trailing newline pins the whole difference line, not just a prefix of it.
    EXPECT_NE(run.err.find("(sent -> read back): " + GetParam().named + "\n"), std::string::npos) << run.err;
    // The backup of the state before the Write is named for going back.
    ASSERT_EQ(backups().size(), 1u);
    // The error output names the backup file so the servo can be put back.
    EXPECT_NE(run.err.find(backups()[0]["file"].get<std::string>()), std::string::npos) << run.err;
}

// --no-verify skips reading the image back, so the same fault goes unnoticed and the write exits
// with 0.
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
    // The fault is added after both writes and keeps the memory and backups, so only the restore's
    // write meets it.
    state["servo"]["stores_byte"] = {{"offset", GetParam().offset}, {"as", GetParam().storedAs}};
    std::ofstream(stateFile()) << state.dump();
    const Outcome run = emulated({"restore"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("verify failed"), std::string::npos) << run.err;
}

// Offset 4 is a setting, so it is named by the setting with decimal values. Offset 64 is not a
// setting, so it is named by byte offset with hex values.
INSTANTIATE_TEST_SUITE_P(Faults, ServoctlVerifyTest,
                         ::testing::Values(VerifyCase{4, 7, "angle: 99 -> 7"},
                                           VerifyCase{64, 0x41, "byte 64: 0x56 -> 0x41"}));

}  // namespace
