// The safe Write over the virtual servo: the backup kept through the port,
// the exact bytes of a restore, its refusals, and the verify.
#include "fake_ports.h"
#include "random_image.h"

#include "emulator/emulator.h"
#include "link/safe_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace servoprog {
namespace {

// Keeps backups in memory; can be told to refuse.
struct MemoryBackups : BackupPort {
    // Holds every image passed to keep, in order, so tests can compare what was backed up.
    std::vector<ParameterImage> kept;
    bool refuse = false;
    // When refuse is set, it throws before storing anything. Otherwise it labels the backup by
    // count: the first one kept is "backup 1".
    KeptBackup keep(const ParameterImage& image, const ServoInfo&) override {
        if (refuse) throw BackupError("the disk is full");
        kept.push_back(image);
        return {"backup " + std::to_string(kept.size())};
    }
};

class SafeWriteTest : public ::testing::Test {
protected:
    // The initial read loads the servo's image into the programmer. Clearing the adapter records
    // afterwards means writesSent counts only the commands a test itself causes.
    void SetUp() override {
        emulator.controller().start();
        ASSERT_EQ(programmer.read().outcome, ReadOutcome::Done);
        emulator.adapter().clearRecords();
    }
    ParameterImage memory() { return ParameterImage(emulator.servo().state().memory); }
    // Changes the virtual servo's memory through a copy of its state. The programmer sees the
    // change only after another read, which is why the random test reads right after calling this.
    void setMemory(const ParameterImage& image) {
        auto state = emulator.servo().state();
        state.memory = image.bytes();
        emulator.servo().setState(state);
    }
    // Counts the recorded commands whose command byte is CMD_WRITE_MEMORY.
    std::size_t writesSent() {
        const auto commands = emulator.adapter().commands();
        return std::count_if(commands.begin(), commands.end(), [](const Report& command) {
            return command[CommandReport::kCommand] == CMD_WRITE_MEMORY;
        });
    }
    // The third field is false here. The "other servo allowed" cases set it to true.
    RestoreSource restoreOf(const ParameterImage& image, std::string family = "A") {
        return {image, std::move(family), false};
    }

    ManualClock clock;
    Emulator emulator{clock};
    FakePorts view;
    // Members are built in declaration order, so clock and emulator must come before programmer
    // and routed, which take references to them. FakePorts serves as all three of the programmer's
    // ports, and its log collects the messages.
    Programmer programmer{emulator.controller(), view, view, view, clock};
    // Kept as a member so that adapter events reach the programmer for the whole test.
    AdapterEvents routed{emulator.controller(), programmer};
    MemoryBackups backups;
};

// Any 95 bytes, even those no editor could show, come back exactly: backed
// up by a Write that changes one setting, then restored.
TEST_F(SafeWriteTest, ARandomImageComesBackByteForByte) {
    // The fixed seed 17 makes the 20 images the same on every run.
    std::mt19937 random(17);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const ParameterImage original = testing_support::randomImage(random);
        setMemory(original);
        ASSERT_EQ(programmer.read().outcome, ReadOutcome::Done);
        // Picks 8 when the angle is already 7 and 7 otherwise, so the setting always changes and
        // the write really alters the servo.
        programmer.changeSetting(SettingId::Angle, original.byte(offset::kTravelAngle) == 7 ? 8 : 7);
        SafeWriteResult written = safeWrite(programmer, backups, {});
        ASSERT_EQ(written.status, SafeWriteStatus::Written);
        ASSERT_EQ(backups.kept.back(), original);
        ASSERT_NE(memory(), original);

        // The backup just kept is written back, so the restore path is checked against bytes no
        // editor produced.
        const SafeWriteResult restored = safeWrite(programmer, backups, {restoreOf(backups.kept.back()), true, {}});
        EXPECT_EQ(restored.status, SafeWriteStatus::Written);
        EXPECT_EQ(memory(), original);
        EXPECT_EQ(view.log.back(), "Success write parameter!");
    }
}

TEST_F(SafeWriteTest, RefusalsSendNothingAndLogNothing) {
    const ParameterImage servo = memory();
    ParameterImage renamed = servo;
    renamed.setByte(offset::kServoName + 7, 'X');
    ParameterImage redated = servo;
    redated.setByte(offset::kManufactureYear, 21);
    // Every refusal must leave no write sent, no backup kept and the log as it was.
    const struct {
        const char* what;
        RestoreSource source;
        SafeWriteStatus status;
    } cases[] = {
        {"another name", restoreOf(renamed), SafeWriteStatus::OtherServo},
        {"another date", restoreOf(redated), SafeWriteStatus::OtherServo},
        {"another family", restoreOf(servo, "B"), SafeWriteStatus::OtherFamily},
        {"another family, other servo allowed", {servo, "C", true}, SafeWriteStatus::OtherFamily},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes the log before each call, so only lines added by this call would fail the check.
        const auto lines = view.log;
        const SafeWriteResult result = safeWrite(programmer, backups, {c.source, true, {}});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.servoBefore, servo);
        EXPECT_EQ(writesSent(), 0u);
        EXPECT_TRUE(backups.kept.empty());
        EXPECT_EQ(view.log, lines);
    }
    EXPECT_EQ(memory(), servo);
}

TEST_F(SafeWriteTest, AnotherServoIsRestoredWhenAllowed) {
    std::mt19937 random(3);
    const ParameterImage other = testing_support::randomImage(random);
    const SafeWriteResult result = safeWrite(programmer, backups, {RestoreSource{other, "A", true}, true, {}});
    EXPECT_EQ(result.status, SafeWriteStatus::Written);
    EXPECT_EQ(memory(), other);
}

TEST_F(SafeWriteTest, ABackupThatCannotBeKeptSendsNothing) {
    const ParameterImage servo = memory();
    backups.refuse = true;
    programmer.changeSetting(SettingId::Angle, 33);
    bool sending = false;
    // The third field is a callback that stays uncalled here, because the backup fails before
    // anything is sent.
    const SafeWriteResult result = safeWrite(programmer, backups, {std::nullopt, true, [&] { sending = true; }});
    EXPECT_EQ(result.status, SafeWriteStatus::BackupFailed);
    EXPECT_EQ(result.problem, "the disk is full");
    EXPECT_FALSE(sending);
    EXPECT_EQ(writesSent(), 0u);
    EXPECT_EQ(memory(), servo);
}

TEST_F(SafeWriteTest, AServoThatKeepsOtherBytesFailsTheVerify) {
    auto state = emulator.servo().state();
    // The servo keeps 0x41 at offset 70 whatever is written there. The single difference reported
    // is at 70, while the changed byte 20 writes and verifies.
    state.storesByte = VirtualServoState::StoredByte{70, 0x41};
    emulator.servo().setState(state);
    const ParameterImage servo = memory();
    ParameterImage backup = servo;
    backup.setByte(20, 0x99);
    const SafeWriteResult result = safeWrite(programmer, backups, {restoreOf(backup), true, {}});
    EXPECT_EQ(result.status, SafeWriteStatus::VerifyFailed);
    ASSERT_EQ(result.differences.bytes.size(), 1u);
    EXPECT_EQ(result.differences.bytes[0].offset, 70u);
    // The backup holds the servo's image from before the write, not the restore source.
    EXPECT_EQ(backups.kept, std::vector<ParameterImage>{servo});
}

}  // namespace
}  // namespace servoprog
