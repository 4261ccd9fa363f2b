/*
 * Tests the emulated servo bootloader, mostly by sending packets through a BootSession and
 * checking the replies, the flash contents, the erase count and the recorded violations. Session
 * passes each report straight to VirtualBootloader::answer. Tests that need an open session build
 * one before sending data, and the refusal cases show that data sent without one is refused. The
 * later tests check the Intel HEX export of a FlashImage. They also check that Emulator keeps the
 * bootloader's state in a JSON file between runs and rejects a bad "bootloader" section with an
 * error naming both the file and the key.
 */
#include "emulator/emulator.h"
#include "emulator/virtual_bootloader.h"

#include "device/clock.h"
#include "boot_session.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace servoprog {
namespace {

using testing_support::BootSession;
using Bytes = BootSession::Bytes;

const auto Command = BootSession::Command;
const auto Data = BootSession::Data;
const auto Packet = BootSession::Packet;

// Exit packet whose marker bytes must match exactly; changing the last byte to 0xAB makes it a
// refused command that counts as a violation.
const Bytes kExit = Packet({0xFF, 0x55, 0xAA});

// A session straight with the bootloader, no adapter between.
struct Session : BootSession {
    // Captures the bootloader by reference, so the bootloader must outlive the session.
    explicit Session(VirtualBootloader& bootloader)
        : BootSession([&bootloader](const Report& command) { return bootloader.answer(command); }) {}
};

TEST(VirtualBootloader, HelloAnswersTheVersionAndIdOfItsState) {
    VirtualBootloader bootloader(1);
    VirtualBootloaderState state;
    state.version = "205";
    state.bootId = {0x12, 0x34};
    bootloader.setState(state);
    // Reply byte 1 is the acknowledge flag and byte 2 stays zero; the data is 'V' followed by the
    // version text and the two id bytes.
    const auto reply = bootloader.answer(Command(0x80, {1, 2, 3, 4}));
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[1], 1);
    EXPECT_EQ((*reply)[2], 0);
    EXPECT_EQ(Data(*reply, 6), (Bytes{'V', '2', '0', '5', 0x12, 0x34}));
}

TEST(VirtualBootloader, ProgramsRecordsAnswersTheirChecksumAndErasesOnRequest) {
    VirtualBootloader bootloader(2);
    Session session(bootloader);
    // :02001000AA55EF
    EXPECT_EQ(Data(*session.send(Packet({0x3A, 0x02, 0x00, 0x10, 0x00, 0xAA, 0x55})), 1), Bytes{0xEF});
    // A two-byte record at 0x0010 fills 0x10 and 0x11 and nothing else.
    EXPECT_EQ(bootloader.state().flash, (std::map<std::uint16_t, std::uint8_t>{{0x10, 0xAA}, {0x11, 0x55}}));

    // A count of 20: only the 17 data bytes that fit the packet arrive.
    Bytes record = {0x3A, 20, 0x01, 0x00, 0x00};
    for (std::uint8_t i = 0; i < 17; ++i) record.push_back(i);
    // The checksum covers the declared count of 20, not the 17 bytes sent: 20 + 0x01 + (0+…+16 =
    // 136) = 157 = 0x9D, so the reply is 0x100 − 0x9D = 0x63.
    unsigned sum = 20 + 0x01;
    for (std::uint8_t i = 0; i < 17; ++i) sum += i;
    EXPECT_EQ(Data(*session.send(record), 1), Bytes{static_cast<std::uint8_t>(0x100 - (sum & 0xFF))});
    EXPECT_EQ(bootloader.state().flash.size(), 2u + 17u);
    // 0x0110 holds the seventeenth byte, value 16.
    EXPECT_EQ(bootloader.state().flash.at(0x0110), 16);

    // This packet asks for an erase: it is answered with 0x55, empties the flash and counts one
    // erase.
    EXPECT_EQ(Data(*session.send(Packet({0x0A, 0x01, 0x02})), 1), Bytes{0x55});
    EXPECT_TRUE(bootloader.state().flash.empty());
    EXPECT_EQ(bootloader.erases(), 1u);
    EXPECT_TRUE(bootloader.violations().empty());
}

TEST(VirtualBootloader, RefusesWhatABootloaderWouldNotTake) {
    // Each case gives its name for failure messages, whether a session is opened first, and the
    // command to send.
    const struct {
        const char* what;
        bool withSession;
        Report command;
    } cases[] = {
        {"hello payload", false, Command(0x80, {1, 2, 3, 5})},
        {"short session", false, Command(0x81, Bytes(21, 0))},
        {"data before the pad", false, Command(0x82, Packet({0x0A, 1, 2}))},
        {"exit without its marker", false, Command(0x83, Packet({0xFF, 0x55, 0xAB}))},
        {"data after the exit", true, Command(0x83, kExit)},
    };
    for (const auto& c : cases) {
        VirtualBootloader bootloader(3);
        if (c.withSession) {
            Session session(bootloader);
            // The exit itself is acknowledged, but the data packet after it gets 0.
            EXPECT_EQ((*bootloader.answer(c.command))[1], 1) << c.what;
            EXPECT_EQ((*session.send(Packet({0x0A, 1, 2})))[1], 0) << c.what;
        } else {
            // Without a session, each of these commands is refused with 0 in byte 1.
            EXPECT_EQ((*bootloader.answer(c.command))[1], 0) << c.what;
        }
        // Every case records exactly one violation.
        EXPECT_EQ(bootloader.violations().size(), 1u) << c.what;
    }
}

TEST(VirtualBootloader, ReportsEachChangeOnceItIsMade) {
    VirtualBootloader bootloader(5);
    // programmedThen takes the flash size at the moment of the callback, so it shows whether the
    // change was applied before it was reported.
    struct Seen {
        BootloaderChange::Kind kind;
        std::uint16_t address;
        Bytes bytes;
        std::size_t programmedThen;
    };
    std::vector<Seen> seen;
    bootloader.setOnChange([&](const BootloaderChange& change) {
        seen.push_back({change.kind, change.address, Bytes(change.bytes.begin(), change.bytes.end()),
                        bootloader.state().flash.size()});
    });
    Session session(bootloader);
    EXPECT_TRUE(seen.empty()) << "the pad exchange changes nothing";
    session.send(Packet({0x3A, 0x02, 0xFF, 0xFF, 0x00, 0x01, 0x02}));  // wraps to address 0
    session.send(Packet({0x3B, 0x01, 0x00, 0x00, 0x00, 0x05}));         // refused: neither kind
    session.send(Packet({0x0A, 0x01, 0x02}));
    // Replacing the whole state is reported too, as a Replaced change.
    bootloader.setState({});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].kind, BootloaderChange::Kind::Programmed);
    // The change carries the record's start address 0xFFFF, even though its second byte lands at
    // 0.
    EXPECT_EQ(seen[0].address, 0xFFFF);
    EXPECT_EQ(seen[0].bytes, (Bytes{0x01, 0x02}));
    EXPECT_EQ(seen[0].programmedThen, 2u) << "reported after the bytes are in";
    EXPECT_EQ(seen[1].kind, BootloaderChange::Kind::Erased);
    EXPECT_EQ(seen[1].programmedThen, 0u);
    EXPECT_EQ(seen[2].kind, BootloaderChange::Kind::Replaced);
}

TEST(VirtualBootloader, WithoutAServoNothingIsAcknowledged) {
    VirtualBootloader bootloader(6);
    bool present = false;
    // Presence is checked on every answer, so flipping the flag changes the very next reply.
    bootloader.setPresence([&] { return present; });
    EXPECT_EQ((*bootloader.answer(Command(0x80, {1, 2, 3, 4})))[1], 0);
    present = true;
    EXPECT_EQ((*bootloader.answer(Command(0x80, {1, 2, 3, 4})))[1], 1);
    // An answer refused for lack of a servo adds no violation.
    EXPECT_TRUE(bootloader.violations().empty()) << "a missing servo is not the host's fault";
}

TEST(VirtualBootloader, OverriddenAnswerStillProgramsThePacket) {
    VirtualBootloader bootloader(4);
    // Here the second packet of the session, the one after the erase, gets 0x3E in place of its
    // checksum, but its byte is still written to flash.
    bootloader.overrideAnswer(1, 0x3E);
    Session session(bootloader);
    EXPECT_EQ(Data(*session.send(Packet({0x0A, 0, 0})), 1), Bytes{0x55});
    EXPECT_EQ(Data(*session.send(Packet({0x3A, 0x01, 0x00, 0x00, 0x00, 0x42})), 1), Bytes{0x3E});
    EXPECT_EQ(bootloader.state().flash.at(0), 0x42);
}

TEST(exportIntelHex, SplitsRunsIntoRecordsOfSixteen) {
    FlashImage flash;
    Bytes counting;
    for (std::uint8_t i = 0; i < 18; ++i) counting.push_back(i);
    flash.program(0, counting);
    flash.program(0x100, Bytes{0xAA, 0x55});
    // Contiguous bytes are split into records of at most 16: the 18 bytes at 0 become a 16-byte
    // record and a 2-byte record at 0x10. The run at 0x100 gets its own record, and the
    // end-of-file record comes last.
    EXPECT_EQ(exportIntelHex(flash),
              ":10000000000102030405060708090A0B0C0D0E0F78\r\n"
              ":020010001011CD\r\n"
              ":02010000AA55FE\r\n"
              ":00000001FF\r\n");
    // An empty image exports only the end-of-file record.
    EXPECT_EQ(exportIntelHex({}), ":00000001FF\r\n");
}

class BootloaderStateFile : public testing_support::TempDir {
protected:
    void SetUp() override {
        TempDir::SetUp();
        file = path("servo.json").string();
    }

    std::string file;
    ManualClock clock;
};

TEST_F(BootloaderStateFile, KeepsIdentityAndFlashBetweenRuns) {
    {
        // The inner block ends this emulator's life before the second one opens the same file.
        Emulator emulator(clock, file);
        VirtualBootloaderState state;
        state.marker = 'X';
        state.version = "999";
        state.bootId = {0xAB, 0xCD};
        emulator.bootloader().setState(state);
        Session session(emulator.bootloader());
        session.send(Packet({0x3A, 0x02, 0xFF, 0xFF, 0x00, 0x01, 0x02}));  // wraps to address 0
    }
    Emulator again(clock, file);
    const VirtualBootloaderState& state = again.bootloader().state();
    EXPECT_EQ(state.marker, 'X');
    EXPECT_EQ(state.version, "999");
    EXPECT_EQ(state.bootId, (std::array<std::uint8_t, 2>{0xAB, 0xCD}));
    EXPECT_EQ(state.flash, (std::map<std::uint16_t, std::uint8_t>{{0x0000, 0x02}, {0xFFFF, 0x01}}));
    // The servo side also comes back from the file with memory.
    EXPECT_FALSE(again.servo().state().memory.empty());
}

TEST_F(BootloaderStateFile, NoServoOnTheAdapterNoBootloader) {
    Emulator emulator(clock, file);
    // The servo reply path also gates the bootloader's hello on presence.
    emulator.servo().setServoPresent(false);
    EXPECT_EQ((*emulator.servo().answer(Command(0x80, {1, 2, 3, 4})))[1], 0);
    emulator.servo().setServoPresent(true);
    EXPECT_EQ((*emulator.servo().answer(Command(0x80, {1, 2, 3, 4})))[1], 1);
}

TEST_F(BootloaderStateFile, RejectsABadSectionNamingFileAndKey) {
    // Each case pairs a bad section with the key the error text must contain. The cases cover: a
    // run past 0xFFFF, an odd number of hex digits, an address of 65536 even with no data, a
    // 64-bit overflow, and a negative address.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"bootloader": []})", "\"bootloader\" must be an object"},
        {R"({"bootloader": {"version": "V103"}})", "bootloader.version"},
        {R"({"bootloader": {"marker": ""}})", "bootloader.marker"},
        {R"({"bootloader": {"id": "1A2G"}})", "bootloader.id"},
        {R"({"bootloader": {"flash": [{"address": 65535, "data": "0102"}]}})", "bootloader.flash[0]"},
        {R"({"bootloader": {"flash": [{"address": 1, "data": "012"}]}})", "bootloader.flash[0]"},
        {R"({"bootloader": {"flash": [{"address": 0, "data": "01"}, {"address": 65536, "data": ""}]}})",
         "bootloader.flash[1]"},
        // Its end wraps past 2^64 back to 1: inside 64 KiB only by overflow.
        {R"({"bootloader": {"flash": [{"address": 18446744073709551615, "data": "0102"}]}})", "bootloader.flash[0]"},
        {R"({"bootloader": {"flash": [{"address": -1, "data": "01"}]}})", "bootloader.flash[0]"},
    };
    for (const auto& [section, key] : cases) {
        // The temporary stream is flushed and closed at the end of this statement, so the emulator
        // below reads the new text.
        std::ofstream(file) << section;
        try {
            Emulator emulator(clock, file);
            ADD_FAILURE() << "accepted " << section;
        } catch (const StateFileError& e) {
            // The message must also name the state file.
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
        }
    }
    // Two bytes at 65534 end exactly at 0xFFFF and are accepted.
    std::ofstream(file) << R"({"bootloader": {"flash": [{"address": 65534, "data": "0102"}]}})";
    EXPECT_EQ(Emulator(clock, file).bootloader().state().flash,
              (std::map<std::uint16_t, std::uint8_t>{{0xFFFE, 1}, {0xFFFF, 2}}))
        << "a run may end at the last address";
}

}  // namespace
}  // namespace servoprog
