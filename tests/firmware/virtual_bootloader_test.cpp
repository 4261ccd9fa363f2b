#include "emulator/emulator.h"
#include "emulator/virtual_bootloader.h"

#include "device/clock.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace servoprog {
namespace {

using Bytes = std::vector<std::uint8_t>;

Report Command(std::uint8_t command, const Bytes& payload) {
    Report report{};
    report[0] = 4;
    report[1] = command;
    report[2] = static_cast<std::uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), report.begin() + 3);
    return report;
}

Bytes Data(const Report& reply, std::size_t count) { return Bytes(reply.begin() + 5, reply.begin() + 5 + count); }

Bytes Packet(Bytes head) {
    head.resize(22, 0x77);
    return head;
}

const Bytes kExit = Packet({0xFF, 0x55, 0xAA});

// Talks to the bootloader the way the host does: agrees a pad, then sends
// packets scrambled with it.
struct Session {
    VirtualBootloader& bootloader;
    Bytes pad;

    explicit Session(VirtualBootloader& b) : bootloader(b) {
        Bytes sent(22);
        for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(3 * i + 1);
        const auto reply = bootloader.answer(Command(0x81, sent));
        EXPECT_EQ((*reply)[1], 1);
        const Bytes received = Data(*reply, 22);
        for (std::size_t i = 0; i < 22; ++i) pad.push_back(sent[i] ^ received[i]);
    }

    std::optional<Report> send(const Bytes& plain) {
        Bytes scrambled = plain;
        for (std::size_t i = 0; i < 22; ++i) scrambled[i] ^= pad[i];
        return bootloader.answer(Command(0x82, scrambled));
    }
};

TEST(VirtualBootloader, HelloAnswersTheVersionAndIdOfItsState) {
    VirtualBootloader bootloader(1);
    VirtualBootloaderState state;
    state.version = "205";
    state.bootId = {0x12, 0x34};
    bootloader.setState(state);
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
    EXPECT_EQ(bootloader.state().flash, (std::map<std::uint16_t, std::uint8_t>{{0x10, 0xAA}, {0x11, 0x55}}));

    // A count of 20: only the 17 data bytes that fit the packet arrive.
    Bytes record = {0x3A, 20, 0x01, 0x00, 0x00};
    for (std::uint8_t i = 0; i < 17; ++i) record.push_back(i);
    unsigned sum = 20 + 0x01;
    for (std::uint8_t i = 0; i < 17; ++i) sum += i;
    EXPECT_EQ(Data(*session.send(record), 1), Bytes{static_cast<std::uint8_t>(0x100 - (sum & 0xFF))});
    EXPECT_EQ(bootloader.state().flash.size(), 2u + 17u);
    EXPECT_EQ(bootloader.state().flash.at(0x0110), 16);

    EXPECT_EQ(Data(*session.send(Packet({0x0A, 0x01, 0x02})), 1), Bytes{0x55});
    EXPECT_TRUE(bootloader.state().flash.empty());
    EXPECT_EQ(bootloader.erases(), 1u);
    EXPECT_TRUE(bootloader.violations().empty());
}

TEST(VirtualBootloader, RefusesWhatABootloaderWouldNotTake) {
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
            EXPECT_EQ((*bootloader.answer(c.command))[1], 1) << c.what;
            EXPECT_EQ((*session.send(Packet({0x0A, 1, 2})))[1], 0) << c.what;
        } else {
            EXPECT_EQ((*bootloader.answer(c.command))[1], 0) << c.what;
        }
        EXPECT_EQ(bootloader.violations().size(), 1u) << c.what;
    }
}

TEST(VirtualBootloader, OverriddenAnswerStillProgramsThePacket) {
    VirtualBootloader bootloader(4);
    bootloader.overrideAnswer(1, 0x3E);
    Session session(bootloader);
    EXPECT_EQ(Data(*session.send(Packet({0x0A, 0, 0})), 1), Bytes{0x55});
    EXPECT_EQ(Data(*session.send(Packet({0x3A, 0x01, 0x00, 0x00, 0x00, 0x42})), 1), Bytes{0x3E});
    EXPECT_EQ(bootloader.state().flash.at(0), 0x42);
}

TEST(ExportIntelHex, SplitsRunsIntoRecordsOfSixteen) {
    std::map<std::uint16_t, std::uint8_t> flash;
    for (std::uint8_t i = 0; i < 18; ++i) flash[i] = i;
    flash[0x100] = 0xAA;
    flash[0x101] = 0x55;
    EXPECT_EQ(ExportIntelHex(flash),
              ":10000000000102030405060708090A0B0C0D0E0F78\r\n"
              ":020010001011CD\r\n"
              ":02010000AA55FE\r\n"
              ":00000001FF\r\n");
    EXPECT_EQ(ExportIntelHex({}), ":00000001FF\r\n");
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
    EXPECT_FALSE(again.servo().state().memory.empty());
}

TEST_F(BootloaderStateFile, NoServoOnTheAdapterNoBootloader) {
    Emulator emulator(clock, file);
    emulator.servo().setServoPresent(false);
    EXPECT_EQ((*emulator.servo().answer(Command(0x80, {1, 2, 3, 4})))[1], 0);
    emulator.servo().setServoPresent(true);
    EXPECT_EQ((*emulator.servo().answer(Command(0x80, {1, 2, 3, 4})))[1], 1);
}

TEST_F(BootloaderStateFile, RejectsABadSection) {
    const char* sections[] = {
        R"({"bootloader": []})",
        R"({"bootloader": {"version": "V103"}})",
        R"({"bootloader": {"marker": ""}})",
        R"({"bootloader": {"id": "1A2G"}})",
        R"({"bootloader": {"flash": [{"address": 65535, "data": "0102"}]}})",
        R"({"bootloader": {"flash": [{"address": 1, "data": "012"}]}})",
        R"({"bootloader": {"flash": [{"address": 65536, "data": ""}]}})",
        // The end wraps past 2^64 back into range.
        R"({"bootloader": {"flash": [{"address": 18446744073709551615, "data": "00"}]}})",
    };
    for (const char* section : sections) {
        std::ofstream(file) << section;
        EXPECT_THROW(Emulator(clock, file), StateFileError) << section;
    }
}

}  // namespace
}  // namespace servoprog
