// Every exchange of a firmware update (hello, pad, an erase, a data record,
// the exit), each with every way a reply can go wrong: the outcome and its
// lines, a bounded wait, the flash left alone where the update failed before
// erasing, and the poll and Read working again afterwards.
#include "update_fixture.h"

#include "device/timeouts.h"

#include <chrono>
#include <memory>
#include <ostream>

namespace servoprog {
namespace {

using Log = std::vector<std::string>;

const std::string kVersion = "Boot Version:V103";
const std::string kUpdateError = "Error Update,please check connect.";
// Line 1 erases, line 2 programs two bytes.
const std::string kThreeLines = "@1A2B\r\n$0000\r\n:02001000AA55EF\r\n";
const std::map<std::uint16_t, std::uint8_t> kOldFlash{{0x20, 0x99}};
const std::map<std::uint16_t, std::uint8_t> kNewFlash{{0x10, 0xAA}, {0x11, 0x55}};

enum Exchange : std::size_t { Hello, Pad, Erase, Data, Exit };

const char* exchangeName(std::size_t exchange) {
    constexpr const char* names[] = {"Hello", "Pad", "Erase", "Data", "Exit"};
    return names[exchange];
}

const char* faultName(Fault fault) {
    switch (fault) {
    case Fault::NoReply: return "NoReply";
    case Fault::Refuse: return "Refuse";
    case Fault::ErrorByte: return "ErrorByte";
    case Fault::Acknowledge2: return "Acknowledge2";
    case Fault::Unplug: return "Unplug";
    case Fault::ShortReply: return "ShortReply";
    case Fault::LateReply: return "LateReply";
    case Fault::WriteFails: return "WriteFails";
    case Fault::NoPermission: return "NoPermission";
    }
    return "?";
}

struct UpdateCase {
    std::size_t exchange;
    Fault fault;
    UpdateOutcome outcome;
    Log log;
    bool flashKept;  // failed before the erase reached the bootloader
};

void PrintTo(const UpdateCase& c, std::ostream* os) {
    *os << exchangeName(c.exchange) << ", " << faultName(c.fault);
}

std::string caseName(const ::testing::TestParamInfo<UpdateCase>& info) {
    return std::string(exchangeName(info.param.exchange)) + faultName(info.param.fault);
}

class UpdateFaults : public UpdateFixture, public ::testing::WithParamInterface<UpdateCase> {
protected:
    VirtualAdapter& adapter() { return replugged ? *replugged : emulator.adapter(); }
    std::shared_ptr<VirtualAdapter> replugged;
};

TEST_P(UpdateFaults, OutcomeLinesFlashAndRecovery) {
    const UpdateCase& c = GetParam();
    VirtualBootloaderState boot = emulator.bootloader().state();
    boot.flash = FlashImage();
    boot.flash.program(0x20, std::array<std::uint8_t, 1>{0x99});
    emulator.bootloader().setState(boot);
    const auto memory = emulator.servo().state().memory;
    offer(kThreeLines);
    const std::size_t before = adapter().exchanges();
    adapter().injectFault(before + c.exchange, c.fault);

    const auto t0 = clock.now();
    const UpdateResult result = update.run();
    const std::size_t sent = adapter().exchanges() - before;
    // Each report waits at most for its pause and the bootloader's time limit.
    EXPECT_LE(clock.now() - t0, std::chrono::duration_cast<Clock::Duration>(
                                    (kChunkPause + kBootReplyTimeout) * static_cast<long>(sent)));

    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(host.log, c.log);
    EXPECT_EQ(emulator.servo().state().memory, memory) << "an update never writes parameter memory";
    if (c.flashKept) {
        EXPECT_EQ(emulator.bootloader().state().flash, kOldFlash);
    }
    if (c.outcome == UpdateOutcome::Done) {
        EXPECT_EQ(emulator.bootloader().state().flash, kNewFlash);
    }
    if (c.outcome == UpdateOutcome::EraseFailed) {
        EXPECT_EQ(result.line, 1u);
    }
    if (c.outcome == UpdateOutcome::WriteFailed) {
        EXPECT_EQ(result.line, 2u);
    }
    if (c.fault != Fault::Unplug && c.outcome != UpdateOutcome::Done) {
        EXPECT_EQ(adapter().commands().back()[1], CMD_BOOT_EXIT) << "every end after the hello tells it to leave";
    }

    // The link is usable again: after an unplug, once an adapter is back.
    emulator.controller().processPendingEvents();
    if (adapter().unplugged()) {
        EXPECT_EQ(host.log.back(), "Adapter remove!");
        replugged = std::make_shared<VirtualAdapter>(emulator.servo(), clock, "virtual:1");
        emulator.controller().plug(replugged);
        emulator.controller().processPendingEvents();
    }
    const PollOutcome tick = programmer.pollTick();
    EXPECT_TRUE(tick == PollOutcome::Arrived || tick == PollOutcome::Present) << static_cast<int>(tick);
    EXPECT_EQ(programmer.read().outcome, ReadOutcome::Done);
    EXPECT_EQ(host.log.back(), "Success read parameter!");
}

std::vector<UpdateCase> updateCases() {
    std::vector<UpdateCase> cases;
    const Log written{kVersion, "66%", "Success Update!"};
    for (const Fault fault : {Fault::NoReply, Fault::Refuse, Fault::ErrorByte, Fault::Unplug, Fault::ShortReply,
                              Fault::LateReply, Fault::Acknowledge2}) {
        if (fault == Fault::Acknowledge2) {
            // Any non-zero acknowledge without an error byte is an answer.
            for (const std::size_t exchange : {Hello, Pad, Erase, Data, Exit})
                cases.push_back({exchange, fault, UpdateOutcome::Done, written, false});
            continue;
        }
        cases.push_back({Hello, fault, UpdateOutcome::NoBootloader, {"Boot Version:ERROR!"}, true});
        cases.push_back({Pad, fault, UpdateOutcome::LinkLost, {kVersion, "Error Update-01 please check connect."}, true});
        // A missing or refused answer is the answer 0.
        cases.push_back({Erase, fault, UpdateOutcome::EraseFailed,
                         {kVersion, "0%", "Error Update-02 Erase error.", kUpdateError}, fault == Fault::Unplug});
        cases.push_back({Data, fault, UpdateOutcome::WriteFailed,
                         {kVersion, "33%", "Error Update-02 Write error.", "-->0x00 at 2 line", kUpdateError}, false});
        // The exit's answer is not examined.
        cases.push_back({Exit, fault, UpdateOutcome::Done, written, false});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Matrix, UpdateFaults, ::testing::ValuesIn(updateCases()), caseName);

}  // namespace
}  // namespace servoprog
