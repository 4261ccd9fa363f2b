/*
 * Tests FirmwareUpdate::run against the emulated servo through UpdateFixture. offer encrypts a
 * listing as a package for the file dialog. A successful run sends the hello, then the session pad
 * exchange, then one packet for each erase or data line, then the exit. The tests check the
 * window's log lines, the progress percentages and events, the command bytes sent, the
 * bootloader's flash, the host timer and the link's poll state. Refusals are covered too: no link,
 * no bootloader, a cancelled dialog, a bad package and a wrong boot id. In the refusal tests with
 * a hello, only the hello and the exit go out.
 */
#include "update_fixture.h"

#include "firmware/package_check.h"
#include "firmware/package_loader.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

namespace servoprog {
namespace {

using Log = std::vector<std::string>;
using Commands = std::vector<std::uint8_t>;

// Byte 1 of the boot reports, as sent() collects them.
constexpr std::uint8_t kHello = 0x80, kSession = 0x81, kData = 0x82, kExit = 0x83;
const std::string kVersion = "Boot Version:V103";
const std::string kUpdateError = "Error Update,please check connect.";
const std::string kThreeLines = "@1A2B\r\n$0000\r\n:02001000AA55EF\r\n";

using UpdateTest = UpdateFixture;

TEST_F(UpdateTest, SendsEveryLineShowsProgressAndLeavesACleanPollState) {
    offer(kThreeLines);
    ASSERT_TRUE(state.ServoPresent && state.ServoPresentBefore && !state.PollBusy) << "the poll had found the servo";
    EXPECT_EQ(update.run().outcome, UpdateOutcome::Done);

    EXPECT_EQ(host.log, (Log{kVersion, "66%", "Success Update!"}));
    EXPECT_EQ(host.percents, (std::vector<int>{0, 33, 66}));
    EXPECT_EQ(sent(), (Commands{kHello, kSession, kData, kData, kExit}));
    EXPECT_TRUE(host.timer);
    // A finished update clears the presence flags and the family, so the next pollTick sees a new
    // servo and reports it as Arrived.
    EXPECT_FALSE(state.ServoPresent || state.ServoPresentBefore || state.PollBusy);
    EXPECT_EQ(state.Family, ServoFamily::None);
    EXPECT_EQ(emulator.bootloader().state().flash, (std::map<std::uint16_t, std::uint8_t>{{0x10, 0xAA}, {0x11, 0x55}}));
    // Neither the bootloader nor the servo saw a message out of protocol.
    EXPECT_TRUE(emulator.bootloader().violations().empty());
    EXPECT_TRUE(emulator.servo().violations().empty());
    EXPECT_EQ(programmer.pollTick(), PollOutcome::Arrived) << "the servo with its new firmware is announced again";
}

TEST_F(UpdateTest, RecordsCheckedBeforehandAreSentAsAPackageFileIs) {
    const auto records = [](const std::string& listing) {
        return std::get<CheckedListing>(checkListing(splitListing(listing), std::nullopt));
    };
    // host.package can hold an already checked listing instead of a file path; the packets sent
    // are the same.
    host.package = records(kThreeLines);
    EXPECT_EQ(update.run().outcome, UpdateOutcome::Done);
    EXPECT_EQ(host.log, (Log{kVersion, "66%", "Success Update!"}));
    EXPECT_EQ(sent(), (Commands{kHello, kSession, kData, kData, kExit}));
    EXPECT_EQ(emulator.bootloader().state().flash, (std::map<std::uint16_t, std::uint8_t>{{0x10, 0xAA}, {0x11, 0x55}}));

    // Checked without a boot id, the records still meet the bootloader's.
    findServo();
    // This listing was checked without a boot id, yet run still compares 1A2C with the
    // bootloader's 1A2B and refuses before the pad exchange.
    host.package = records("@1A2C\n:02001000AA55EF");
    const UpdateResult refused = update.run();
    EXPECT_EQ(refused.outcome, UpdateOutcome::WrongServo);
    EXPECT_EQ(host.log, (Log{kVersion, "This package does not fit this servo: it is made for boot id 1A2C, the "
                                       "servo's bootloader is 1A2B."}));
    EXPECT_EQ(sent(), (Commands{kHello, kExit}));
}

TEST_F(UpdateTest, WireCarriesTheHelloPayloadPauseAndAScrambledPad) {
    offer("@1A2B\n:02001000AA55EF");
    update.run();
    const auto& records = emulator.adapterDevice()->records();
    ASSERT_GE(records.size(), 6u);
    // The hello report is the length byte, the command, the payload length and a four-byte
    // payload.
    EXPECT_EQ(std::vector<std::uint8_t>(records[0].bytes.begin(), records[0].bytes.begin() + 7),
              (std::vector<std::uint8_t>{4, kHello, 4, 1, 2, 3, 4}));
    // The second record comes 5 ms after the hello on the manual clock.
    EXPECT_EQ(records[1].time - records[0].time, std::chrono::milliseconds(5));
    const Report& session = records[2].bytes;
    const Report& sessionReply = records[3].bytes;
    const Report& write = records[4].bytes;
    // The session report carries 22 bytes from byte 3, and its reply carries its 22 from byte 5;
    // their XOR is the pad.
    EXPECT_EQ(session[2], 22);
    for (std::size_t i = 0; i < 22; ++i) {
        const std::uint8_t pad = session[3 + i] ^ sessionReply[5 + i];
        EXPECT_EQ(update.sessionPad()[i], pad) << i;
        if (i < 7) {
            // Unscrambled, the write begins with its marker, then the count, two address bytes,
            // the type and the data bytes AA 55.
            EXPECT_EQ(write[3 + i] ^ pad, (std::array<std::uint8_t, 7>{0x3A, 2, 0, 0x10, 0, 0xAA, 0x55})[i]) << i;
        }
        // No byte of the 22, record or fill, is 0xFF once the pad is removed.
        EXPECT_NE(write[3 + i] ^ pad, 0xFF) << "fill byte " << i;
    }
}

// Memory chunks and boot commands share the link's command buffer and leave
// what they do not fill: the hello after a Write carries the Write's tail,
// and the poll's image read after the exit command carries the exit's.
TEST_F(UpdateTest, BootCommandsAndMemoryChunksCarryEachOthersTails) {
    // A Read and a Write first put a memory chunk into the shared command buffer.
    ASSERT_EQ(programmer.read().outcome, ReadOutcome::Done);
    ASSERT_EQ(programmer.write(), WriteOutcome::Done);
    programmer.pollTick();
    offer("@1A2B\n:02001000AA55EF");
    ASSERT_EQ(update.run().outcome, UpdateOutcome::Done);
    ASSERT_EQ(programmer.pollTick(), PollOutcome::Arrived);

    const auto commands = emulator.adapterDevice()->commands();
    const auto first = [&](std::uint8_t command) {
        return *std::find_if(commands.begin(), commands.end(), [&](const Report& r) { return r[1] == command; });
    };
    const auto last = [&](std::uint8_t command) {
        return *std::find_if(commands.rbegin(), commands.rend(), [&](const Report& r) { return r[1] == command; });
    };
    const Report write = last(CMD_WRITE_MEMORY), hello = first(kHello);
    const Report exit = last(kExit), read = last(CMD_READ_MEMORY);
    EXPECT_EQ(std::vector<std::uint8_t>(hello.begin(), hello.begin() + 7),
              (std::vector<std::uint8_t>{4, kHello, 4, 1, 2, 3, 4}));
    // Bytes from 7 on are not cleared between commands, so the hello still holds the Write's tail.
    EXPECT_TRUE(std::equal(hello.begin() + 7, hello.end(), write.begin() + 7)) << "the hello carries the Write's tail";
    // A Write tail of all zeros would make the comparison above pass trivially.
    EXPECT_NE(std::count(write.begin() + 7, write.end(), 0), 64 - 7) << "a tail that shows";
    EXPECT_EQ(read[4], 36) << "the image's second chunk";
    // The poll's chunk after the exit keeps the exit report's bytes from 5 on.
    EXPECT_TRUE(std::equal(read.begin() + 5, read.end(), exit.begin() + 5)) << "the chunk carries the exit's tail";
}

TEST_F(UpdateTest, ProgressForAListingOf200LinesEndsAt99) {
    std::string listing = "@1A2B\n:02001000AA55EF\n";
    // Header, one record and 198 comment lines make 200 lines, one percentage each.
    for (int i = 0; i < 198; ++i) listing += "; no record here\n";
    offer(listing);
    update.run();
    ASSERT_EQ(host.percents.size(), 200u);
    // The last line gives 199 × 100 / 200 = 99.5, which integer division makes 99; 100 is never
    // logged as a percentage.
    EXPECT_EQ(host.percents.back(), 99);
    EXPECT_EQ(host.log, (Log{kVersion, "99%", "Success Update!"}));
}

// The host hears once that every line went through, after the last
// percentage and before the closing lines; not where a line failed.
TEST_F(UpdateTest, TheHostHearsThatAllIsSentAfterTheLastLine) {
    offer(kThreeLines);
    update.run();
    // allSent receives a copy of the log at that moment: the version and the last percentage,
    // before "Success Update!".
    EXPECT_EQ(host.allSent, (std::vector<Log>{{kVersion, "66%"}}));
}

TEST_F(UpdateTest, AFailedLineLeavesTheHostWithoutAllSent) {
    emulator.bootloader().overrideAnswer(1, 0x3E);
    offer(kThreeLines);
    EXPECT_EQ(update.run().outcome, UpdateOutcome::WriteFailed);
    EXPECT_TRUE(host.allSent.empty());
}

// Every run that starts tells its progress in order and ends it exactly once,
// before its closing lines: Done at 100 after the last line, Failed at the
// percentage reached.
enum class ProgressEnd { AllSent, WriteRefused, EraseRefused, NoPackage, Unplugged };

struct ProgressCase {
    ProgressEnd end;
    UpdateOutcome outcome;
    // The progress events expected in order, ending in exactly one Done or Failed.
    std::vector<UpdateProgress> events;
};

class UpdateProgressTest : public UpdateFixture, public testing::WithParamInterface<ProgressCase> {};

TEST_P(UpdateProgressTest, EndsOnceDoneOrFailed) {
    const ProgressCase& c = GetParam();
    offer(kThreeLines);
    switch (c.end) {
    case ProgressEnd::AllSent: break;
    case ProgressEnd::WriteRefused: emulator.bootloader().overrideAnswer(1, 0x3E); break;
    case ProgressEnd::EraseRefused: emulator.bootloader().overrideAnswer(0, 0x00); break;
    case ProgressEnd::NoPackage: host.package.reset(); break;
    case ProgressEnd::Unplugged: unplugAdapter(); break;
    }
    std::size_t linesAtEnd = 0;
    // The hook runs on each event, so linesAtEnd holds the log size at the last one, the end
    // event.
    host.onEvent = [&] { linesAtEnd = host.log.size(); };
    const UpdateResult result = update.run();
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(host.events, c.events);
    // The log lines written after the end event must be exactly closingLines(result).
    EXPECT_EQ(host.log.size() - linesAtEnd, closingLines(result).size()) << "the closing lines follow the end";
}

using Phase = UpdateProgress::Phase;
INSTANTIATE_TEST_SUITE_P(
    Ends, UpdateProgressTest,
    testing::Values(
        ProgressCase{ProgressEnd::AllSent, UpdateOutcome::Done,
                     {{Phase::Sending, 0}, {Phase::Sending, 33}, {Phase::Sending, 66}, {Phase::Done, 100}}},
        ProgressCase{ProgressEnd::WriteRefused, UpdateOutcome::WriteFailed,
                     {{Phase::Sending, 0}, {Phase::Sending, 33}, {Phase::Failed, 33}}},
        ProgressCase{ProgressEnd::EraseRefused, UpdateOutcome::EraseFailed, {{Phase::Sending, 0}, {Phase::Failed, 0}}},
        ProgressCase{ProgressEnd::NoPackage, UpdateOutcome::Cancelled, {{Phase::Failed, 0}}},
        ProgressCase{ProgressEnd::Unplugged, UpdateOutcome::NotConnected, {{Phase::Failed, 0}}}));

TEST_F(UpdateTest, LineKindsDecideThePackets) {
    const struct {
        std::string listing;
        Commands commands;
        std::size_t erases;
        std::string lastPercent;
    } cases[] = {
        {"@1A2B", {kHello, kSession, kExit}, 0, "0%"},
        {"@1A2B$", {kHello, kSession, kData, kExit}, 1, "0%"},  // the header is also an erase line
        {"@1A2B\n:02001000AA55EF$", {kHello, kSession, kData, kData, kExit}, 1, "50%"},  // erase, then write
        {"@1A2B\n:00000001FF\n:020000040000FA", {kHello, kSession, kExit}, 0, "66%"},
        {"@1A2B\n:10010000214601360121470136007EFE09D2190140Z", {kHello, kSession, kData, kExit}, 0, "50%"},
    };
    for (const auto& c : cases) {
        // A finished update clears the found servo, so each case needs a fresh poll first.
        findServo();  // the last update made it a new servo
        const std::size_t erasesBefore = emulator.bootloader().erases();
        offer(c.listing);
        update.run();
        EXPECT_EQ(host.log, (Log{kVersion, c.lastPercent, "Success Update!"})) << c.listing;
        EXPECT_EQ(sent(), c.commands) << c.listing;
        // The bootloader's erase counter shows which lines became erase packets.
        EXPECT_EQ(emulator.bootloader().erases() - erasesBefore, c.erases) << c.listing;
    }
    // The record with a trailing "Z" was still written, its first data byte at 0x0100.
    EXPECT_EQ(emulator.bootloader().state().flash.at(0x0100), 0x21);  // the 44-character record
    EXPECT_TRUE(emulator.bootloader().violations().empty());
}

struct GuardCase {
    const char* name;
    std::function<void(UpdateFixture&)> reach;  // brings the link into the state below
    bool linkUp;
    ServoFamily family;
    bool pollBusy;
    bool refused;
};

void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.name; }

class GuardTest : public UpdateFixture, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(GuardTest, RefusesWithoutLinkFamilyOrIdlePollAndRestartsTheTimer) {
    const GuardCase& c = GetParam();
    c.reach(*this);
    // Each reach step must bring the link into the state the row names; otherwise the case tests
    // nothing.
    ASSERT_EQ(state.LinkUp, c.linkUp);
    ASSERT_EQ(state.Family, c.family);
    ASSERT_EQ(state.PollBusy, c.pollBusy);
    // Without a package the run that is not refused stops at the dialog, which keeps the refused
    // and cancelled paths apart.
    host.package.reset();
    emulator.adapter().clearRecords();
    host.log.clear();
    const UpdateOutcome outcome = update.run().outcome;
    // No link, no family or a busy poll refuses the update; families B and C found by a Read go on
    // to the dialog.
    EXPECT_EQ(outcome, c.refused ? UpdateOutcome::NotConnected : UpdateOutcome::Cancelled);
    if (c.refused) {
        EXPECT_EQ(host.log, Log{"Error :Please check connect of module!"});
        EXPECT_TRUE(sent().empty());
        // A refusal sends no report and leaves the host timer running.
        EXPECT_TRUE(host.timer);
    } else {
        EXPECT_EQ(host.log, (Log{kVersion, kUpdateError}));  // on to the dialog, cancelled
    }
    EXPECT_EQ(state.Family, c.family);
    // Neither a refusal nor a cancel changes the family or the poll flag.
    EXPECT_EQ(state.PollBusy, c.pollBusy);
}

INSTANTIATE_TEST_SUITE_P(
    States, GuardTest,
    ::testing::Values(
        GuardCase{"AdapterUnplugged", [](UpdateFixture& f) { f.unplugAdapter(); }, false, ServoFamily::FamilyA,
                  false, true},
        GuardCase{"NoFamily",
                  [](UpdateFixture& f) {
                      f.setIdentity({9, 1, 0x0A, 3});
                      // After the identity change the next poll finds no family.
                      f.programmer.pollTick();
                  },
                  true, ServoFamily::None, false, true},
        GuardCase{"PollBusy",
                  [](UpdateFixture& f) {
                      // The poll's next exchange gets no reply, which leaves PollBusy set.
                      f.emulator.adapter().injectFault(f.emulator.adapter().exchanges(), Fault::NoReply);
                      f.programmer.pollTick();
                  },
                  true, ServoFamily::FamilyA, true, true},
        GuardCase{"FamilyBFromARead",
                  [](UpdateFixture& f) {
                      f.setIdentity({4, 1, 2, 3});
                      // A Read, not a poll, is what sets family B here.
                      f.programmer.read();
                  },
                  true, ServoFamily::FamilyB, false, false},
        GuardCase{"FamilyCFromARead",
                  [](UpdateFixture& f) {
                      f.setIdentity({2, 1, 0x0A, 3});
                      f.programmer.read();
                  },
                  true, ServoFamily::FamilyC, false, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(UpdateTest, HelloWithoutAGoodAnswerLeavesAtOnce) {
    const struct {
        std::optional<Fault> fault;
        char marker;
    } cases[] = {{Fault::NoReply, 'V'}, {Fault::Refuse, 'V'}, {Fault::ErrorByte, 'V'}, {std::nullopt, 'v'}};
    for (const auto& c : cases) {
        emulator.adapter().clearRecords();
        host.log.clear();
        VirtualBootloaderState bootState;
        bootState.marker = c.marker;
        emulator.bootloader().setState(bootState);
        if (c.fault) emulator.adapter().injectFault(emulator.adapter().exchanges(), *c.fault);
        EXPECT_EQ(update.run().outcome, UpdateOutcome::NoBootloader);
        EXPECT_EQ(host.log, Log{"Boot Version:ERROR!"}) << c.marker;
        // The exit still follows the failed hello, the timer restarts, and the dialog never opens.
        EXPECT_EQ(sent(), (Commands{kHello, kExit})) << c.marker;
        EXPECT_TRUE(host.timer);
        EXPECT_FALSE(host.dialogOpened);
    }
}

TEST_F(UpdateTest, CancelledDialogSendsTheExitAndKeepsTheTimerStopped) {
    host.package.reset();
    EXPECT_EQ(update.run().outcome, UpdateOutcome::Cancelled);
    EXPECT_TRUE(host.dialogOpened);
    EXPECT_EQ(host.log, (Log{kVersion, kUpdateError}));
    EXPECT_EQ(sent(), (Commands{kHello, kExit}));
    // A cancelled dialog leaves the timer stopped, unlike the refusals, and keeps the family.
    EXPECT_FALSE(host.timer);
    EXPECT_EQ(state.Family, ServoFamily::FamilyA);
}

TEST_F(UpdateTest, PadExchangeFailures) {
    offer(kThreeLines);
    // Adapter unplugged while the dialog is open: the link's unplug handler
    // runs and logs the removal.
    host.onChoose = [this] { unplugAdapter(); };
    EXPECT_EQ(update.run().outcome, UpdateOutcome::LinkLost);
    EXPECT_EQ(host.log, (Log{kVersion, "Adapter remove!", "Error Update-01 please check connect."}));
    // With the adapter gone, not even the exit is sent.
    EXPECT_EQ(sent(), (Commands{kHello}));
    EXPECT_TRUE(host.timer);

    host.onChoose = nullptr;
    plugAdapter();
    host.log.clear();
    emulator.adapter().clearRecords();
    // Exchange +1 is the session, after the hello.
    emulator.adapter().injectFault(emulator.adapter().exchanges() + 1, Fault::NoReply);
    EXPECT_EQ(update.run().outcome, UpdateOutcome::LinkLost);
    EXPECT_EQ(host.log, (Log{kVersion, "Error Update-01 please check connect."}));
    EXPECT_EQ(sent(), (Commands{kHello, kSession, kExit}));
    // The pad exchange failed before any erase, so the flash stays empty.
    EXPECT_TRUE(emulator.bootloader().state().flash.empty());
}

TEST_F(UpdateTest, WrongAnswersEndTheUpdateWithTheTimerStopped) {
    const std::string sixLines =
        "@1A2B\n$0000\n:020000001020CE\n:020002001121CA\n:020004001222C6\n:020006001323C2\n";
    emulator.bootloader().overrideAnswer(4, 0x3E);  // the erase is packet 0, line 5 packet 4
    offer(sixLines);
    const UpdateResult wrongAnswer = update.run();
    EXPECT_EQ(wrongAnswer.outcome, UpdateOutcome::WriteFailed);
    EXPECT_EQ(wrongAnswer.line, 5u);
    EXPECT_EQ(wrongAnswer.answer, 0x3E);
    EXPECT_EQ(host.log, (Log{kVersion, "66%", "Error Update-02 Write error.", "-->0x3e at 5 line", kUpdateError}));
    // A write failure leaves the timer stopped and keeps the family, yet the exit is still sent.
    EXPECT_FALSE(host.timer);
    EXPECT_EQ(state.Family, ServoFamily::FamilyA);
    EXPECT_EQ(sent().back(), kExit);

    VirtualBootloader& bootloader = emulator.bootloader();
    // Answer 0 to the erase makes the erase fail; the log stops at 0% from the header.
    bootloader.overrideAnswer(0, 0x00);
    host.log.clear();
    EXPECT_EQ(update.run().outcome, UpdateOutcome::EraseFailed);
    EXPECT_EQ(host.log, (Log{kVersion, "0%", "Error Update-02 Erase error.", kUpdateError}));
    EXPECT_FALSE(host.timer);
}

TEST_F(UpdateTest, MissingAnswerToARecordWithChecksumZeroFails) {
    // The checksum is 0x00, since 0x02+0x01+0x00+0x00+0xFC+0x01 = 0x100, so a missing answer read
    // as 0 would match it.
    offer("@1A2B\n:02010000FC0100\n");
    emulator.adapter().injectFault(emulator.adapter().exchanges() + 2, Fault::NoReply);  // hello, session, the record
    const UpdateResult unanswered = update.run();
    EXPECT_EQ(unanswered.outcome, UpdateOutcome::WriteFailed);
    // The run still fails; a missing answer is told apart from a true 0.
    EXPECT_EQ(unanswered.answer, 0) << "no answer came";
    EXPECT_EQ(host.log, (Log{kVersion, "0%", "Error Update-02 Write error.", "-->0x00 at 1 line", kUpdateError}));
}

TEST_F(UpdateTest, PackageForAnotherServoIsRefusedBeforeThePadExchange) {
    VirtualBootloaderState bootState;
    bootState.bootId = {0x1A, 0x2C};
    emulator.bootloader().setState(bootState);
    offer(kThreeLines);
    const UpdateResult refused = update.run();
    EXPECT_EQ(refused.outcome, UpdateOutcome::WrongServo);
    ASSERT_TRUE(refused.fault);
    EXPECT_EQ(refused.fault->kind(), ErrorKind::WrongServo);
    EXPECT_EQ(host.log, (Log{kVersion, "This package does not fit this servo: it is made for boot id 1A2B, the "
                                       "servo's bootloader is 1A2C."}));
    // The boot id is compared after the hello and before the pad exchange, so only the hello and
    // the exit are sent.
    EXPECT_EQ(sent(), (Commands{kHello, kExit}));
    EXPECT_TRUE(host.timer);
}

struct BadPackage {
    const char* name;
    // Runs after offer, to change the package or what host.package points to.
    std::function<void(UpdateFixture&, std::filesystem::path)> spoil;  // applied to a good package
    std::string listing;
    std::string logLine;
};

class BadPackageTest : public UpdateFixture, public ::testing::WithParamInterface<BadPackage> {};

TEST_P(BadPackageTest, SendsNothingButHelloAndExit) {
    const BadPackage& bad = GetParam();
    const std::filesystem::path package = offer(bad.listing);
    if (bad.spoil) bad.spoil(*this, package);
    const UpdateResult refused = update.run();
    EXPECT_EQ(refused.outcome, UpdateOutcome::BadPackage);
    ASSERT_TRUE(refused.fault);
    EXPECT_EQ(std::string(refused.fault->what()), bad.logLine);
    EXPECT_EQ(host.log, (Log{kVersion, bad.logLine}));
    EXPECT_EQ(sent(), (Commands{kHello, kExit}));
    EXPECT_TRUE(host.timer);
    // Every package fault is found before any packet reaches the flash.
    EXPECT_EQ(emulator.bootloader().erases(), 0u);
    EXPECT_TRUE(emulator.bootloader().state().flash.empty());
    // After the run, the temporary directory holds only the offered package.
    EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir_), {}),
              std::vector<std::filesystem::path>{package})
        << "nothing left beside the package";
}

void PrintTo(const BadPackage& bad, std::ostream* out) { *out << bad.name; }

void Resize(const std::filesystem::path& file, std::uintmax_t size) { std::filesystem::resize_file(file, size); }

INSTANTIATE_TEST_SUITE_P(
    Packages, BadPackageTest,
    ::testing::Values(
        BadPackage{"OtherKey",
                   [](UpdateFixture& f, std::filesystem::path) {
                       // Offers it again under the same name with another key, replacing the file
                       // offered with the right key.
                       f.offer(kThreeLines, std::vector<std::uint8_t>(16, 0x11));
                   },
                   kThreeLines, decryptFaultLine(PackageResult::WrongHeader)},
        BadPackage{"SizeNotBlocks",
                   [](UpdateFixture&, std::filesystem::path p) {
                       // One extra byte makes the file length no longer a whole number of blocks.
                       std::ofstream(p, std::ios::binary | std::ios::app) << 'x';
                   },
                   kThreeLines, decryptFaultLine(PackageResult::WrongSize)},
        BadPackage{"CutShort",  // 40 plaintext bytes: cut after the second of three body blocks
                   [](UpdateFixture&, std::filesystem::path p) { Resize(p, 48); },
                   "@1A2B\n:02001000AA55EF\n:02001000AA55EF\n", decryptFaultLine(PackageResult::Truncated)},
        BadPackage{"Unreadable",
                   [](UpdateFixture& f, std::filesystem::path) { f.host.package = f.path("missing.sfw"); },
                   kThreeLines, "Package error: the package file cannot be opened"},
        BadPackage{"Directory", [](UpdateFixture& f, std::filesystem::path) { f.host.package = f.dir_; }, kThreeLines,
                   "Package error: the package file cannot be opened"},
        BadPackage{"Empty", nullptr, "", "Bad package, line 0: the package holds no header line"},
        BadPackage{"NoMark", nullptr, "1A2B\n:02001000AA55EF", "Bad package, line 0: the header line has no \"@\""},
        BadPackage{"BadPair", nullptr, "@1A2B\n$0000\n:02001000AA55EF\n$0G00",
                   "Bad package, line 3: '$0G' is not a valid integer value"},
        BadPackage{"Checksum", nullptr, "@1A2B\n:02001000AA55EE",
                   "Bad package, line 1: the record's checksum is 0xEE, its bytes make 0xEF"},
        BadPackage{"LongRecord", nullptr, "@1A2B\n:12004000000102030405060708090A0B0C0D0E0F101115",
                   "Bad package, line 1: the record holds 18 data bytes, at most 17 fit a packet"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(UpdateTest, ASecondClickDuringAnUpdateDoesNothingAndPadsDoNotRepeat) {
    offer(kThreeLines);
    bool hookRan = false;
    // The hook runs between packets while the update is in progress; a second run there must
    // return Busy and send nothing.
    host.onBetween = [&] {
        hookRan = true;
        EXPECT_TRUE(update.running());
        EXPECT_EQ(update.run().outcome, UpdateOutcome::Busy);
    };
    EXPECT_FALSE(update.running());
    EXPECT_EQ(update.run().outcome, UpdateOutcome::Done);
    EXPECT_FALSE(update.running());
    EXPECT_TRUE(hookRan);
    EXPECT_EQ(host.log, (Log{kVersion, "66%", "Success Update!"}));
    EXPECT_EQ(sent(), (Commands{kHello, kSession, kData, kData, kExit}));

    const SessionPad first = update.sessionPad();
    host.onBetween = nullptr;
    findServo();
    update.run();
    // A second update agrees a different pad from the first.
    EXPECT_NE(update.sessionPad(), first);
}

TEST_F(UpdateTest, AnUpdateThatThrowsIsNoLongerRunning) {
    offer(kThreeLines);
    update.setPackageKey(std::vector<std::uint8_t>(8, 0x5A));  // a length no cipher takes
    // The key error leaves run as an exception, yet running() is false and the progress ended
    // Failed at 0.
    EXPECT_THROW(update.run(), cipher::PackageKeyError);
    EXPECT_FALSE(update.running());
    EXPECT_EQ(host.events, (std::vector<UpdateProgress>{{UpdateProgress::Phase::Failed, 0}})) << "its progress ended";

    update.setPackageKey(packageKey());
    findServo();
    // If the running flag had stayed set, this run would come back Busy.
    EXPECT_EQ(update.run().outcome, UpdateOutcome::Done) << "a later update is not taken for a second one";
}

}  // namespace
}  // namespace servoprog
