// The virtual adapter and servo as a device: answers, refusals, checks,
// faults and the record of reports.
#include "emulator/emulator.h"
#include "link/transport.h"

#include <gtest/gtest.h>

namespace servoprog {
namespace {

using std::chrono::milliseconds;

// Builds a command report with byte 0 as the report id (4 unless given), byte 1 as the command,
// bytes 2 and 3 as the address with the high byte first, and byte 4 as the length; every other
// byte stays zero. For example, address 90 gives 0x00 then 0x5A.
Report command(std::uint8_t cmd, unsigned address = 0, std::uint8_t length = 4, std::uint8_t id = 4) {
    Report r{};
    r[0] = id;
    r[1] = cmd;
    r[2] = static_cast<std::uint8_t>(address >> 8);
    r[3] = static_cast<std::uint8_t>(address);
    r[4] = length;
    return r;
}

// The clock is declared before the emulator, so it is built first and can be handed to it. Because
// the clock is manual, the tests can check exactly how much time a read waited.
class VirtualServoTest : public ::testing::Test {
protected:
    // Does one write and then one read with a 500 ms limit. An empty result means either step
    // failed, and adapter().lastError() tells which error was recorded.
    std::optional<Report> exchange(const Report& cmd) {
        if (!emulator.adapter().writeReport(cmd)) return std::nullopt;
        Report reply;
        if (!emulator.adapter().readReport(reply, milliseconds(500))) return std::nullopt;
        return reply;
    }
    ManualClock clock;
    Emulator emulator{clock};
};

TEST_F(VirtualServoTest, AnswersIdentityAndMemory) {
    auto identity = exchange(command(CMD_IDENTIFY));
    ASSERT_TRUE(identity);
    // Byte 1 of a reply is the acknowledge (1 when the command was accepted) and byte 2 is the
    // error code, 0 meaning none.
    EXPECT_EQ((*identity)[1], 1);
    EXPECT_EQ((*identity)[2], 0);
    EXPECT_EQ((*identity)[5], 3);
    EXPECT_EQ((*identity)[7], 0x0A);

    // Five bytes from address 90 end at 94. The "past the image" case below shows that six bytes
    // from 90 are refused, so this write reaches the last byte of memory.
    Report write = command(CMD_WRITE_MEMORY, 90, 5);
    for (int i = 0; i < 5; ++i) write[5 + i] = static_cast<std::uint8_t>(0xA0 + i);
    ASSERT_TRUE(exchange(write));
    auto read = exchange(command(CMD_READ_MEMORY, 90, 5));
    ASSERT_TRUE(read);
    for (int i = 0; i < 5; ++i) EXPECT_EQ((*read)[5 + i], 0xA0 + i);
    EXPECT_TRUE(emulator.servo().violations().empty());
}

TEST_F(VirtualServoTest, RefusesWithoutServoAndFlagsBadReports) {
    struct Case {
        const char* what;
        Report cmd;
        bool servoPresent;
        std::uint8_t ack, error;
        bool violation;
    };
    // Each case sets whether a servo is present, then sends one command. It checks the
    // acknowledge, the error byte and whether that one exchange added a violation. Refusals answer
    // with ack 0 and error 0, whether or not they count as violations. A bad chunk length is
    // answered with ack 1 but is still a violation, while reading past the image is a plain error
    // reply.
    const Case cases[] = {
        {"no servo: identity refused", command(CMD_IDENTIFY), false, 0, 0, false},
        {"no servo: memory refused", command(CMD_READ_MEMORY), false, 0, 0, false},
        {"wrong report id", command(CMD_IDENTIFY, 0, 4, 3), true, 0, 0, true},
        {"unknown command", command(0x11), true, 0, 0, true},
        {"boot command without bootloader", command(CMD_BOOT_HELLO), true, 0, 0, false},
        {"chunk length 0", command(CMD_READ_MEMORY, 0, 0), true, 1, VirtualServo::kErrorMalformed, true},
        {"chunk length 60", command(CMD_READ_MEMORY, 0, 60), true, 1, VirtualServo::kErrorMalformed, true},
        {"past the image", command(CMD_READ_MEMORY, 90, 6), true, 1, VirtualServo::kErrorOutOfRange, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emulator.servo().setServoPresent(c.servoPresent);
        // Violations build up across the cases, which share one emulator, so only the growth
        // caused by this exchange is compared.
        const auto before = emulator.servo().violations().size();
        auto reply = exchange(c.cmd);
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)[1], c.ack);
        EXPECT_EQ((*reply)[2], c.error);
        EXPECT_EQ(emulator.servo().violations().size() - before, c.violation ? 1u : 0u);
    }
}

TEST_F(VirtualServoTest, BootCommandsGoToTheBootHandler) {
    // Without a handler, a boot command is refused (see the case above). With one, the handler's
    // reply is returned to the host. Echoing cmd[1] into byte 5 shows which command reached it.
    emulator.servo().setBootHandler([](const Report& cmd) -> std::optional<Report> {
        Report reply = makeReply(1);
        reply[5] = cmd[1];
        return reply;
    });
    auto reply = exchange(command(CMD_BOOT_EXIT));
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[5], CMD_BOOT_EXIT);
}

TEST_F(VirtualServoTest, FaultsHitTheirExchangeOnly) {
    auto& adapter = emulator.adapter();
    // Faults are keyed by exchange index, counting from 0. Exchange 0 stays clean, 1 gets an error
    // byte, 2 gets acknowledge 2 and 3 gets no reply, and exchange 4 is clean again. This shows
    // each fault touches only its own exchange.
    adapter.injectFault(1, Fault::ErrorByte);
    adapter.injectFault(2, Fault::Acknowledge2);
    adapter.injectFault(3, Fault::NoReply);
    EXPECT_EQ((*exchange(command(CMD_IDENTIFY)))[2], 0);
    EXPECT_EQ((*exchange(command(CMD_IDENTIFY)))[2], 5);
    auto ack2 = exchange(command(CMD_IDENTIFY));
    EXPECT_EQ((*ack2)[1], 2);
    EXPECT_EQ((*ack2)[5], 3) << "acknowledge 2 keeps the servo's data";
    // With no reply, the read waits out its whole 500 ms limit on the manual clock before it
    // reports a timeout.
    const auto before = clock.now();
    EXPECT_FALSE(exchange(command(CMD_IDENTIFY)));
    EXPECT_EQ(clock.now() - before, milliseconds(500));
    EXPECT_EQ(adapter.lastError(), DeviceError::Timeout);
    EXPECT_TRUE(exchange(command(CMD_IDENTIFY)));
    // Every report in both directions is recorded: 5 commands, 4 replies.
    EXPECT_EQ(adapter.records().size(), 9u);
}

// A cut reply fails its read at once and is gone; a late one fails its read
// after the whole time limit and is there for the next read.
TEST_F(VirtualServoTest, ShortAndLateRepliesFailTheirReadEachItsWay) {
    const struct {
        Fault fault;
        DeviceError error;
        milliseconds waited;
        bool secondReadGetsIt;
    } cases[] = {
        {Fault::ShortReply, DeviceError::ShortReport, milliseconds(0), false},
        {Fault::LateReply, DeviceError::Timeout, milliseconds(500), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        auto& adapter = emulator.adapter();
        // exchanges() gives the index of the next exchange, so the fault lands on this write no
        // matter how many exchanges the earlier case used.
        adapter.injectFault(adapter.exchanges(), c.fault);
        ASSERT_TRUE(adapter.writeReport(command(CMD_IDENTIFY)));
        Report reply{};
        auto before = clock.now();
        EXPECT_FALSE(adapter.readReport(reply, milliseconds(500)));
        EXPECT_EQ(adapter.lastError(), c.error);
        EXPECT_EQ(clock.now() - before, c.waited);

        before = clock.now();
        // For the late reply, the queued identity is picked up without waiting again. For the cut
        // reply, nothing is left, so the read times out.
        EXPECT_EQ(adapter.readReport(reply, milliseconds(500)), c.secondReadGetsIt);
        if (c.secondReadGetsIt) {
            EXPECT_EQ(adapter.lastError(), DeviceError::None);
            EXPECT_EQ(reply[1], 1);
            EXPECT_EQ(reply[5], 3) << "the identity";
            EXPECT_EQ(clock.now(), before) << "it was already there";
        } else {
            EXPECT_EQ(adapter.lastError(), DeviceError::Timeout) << "nothing else comes";
        }
        // A full exchange right after the fault shows that no stray reply is left to be taken for
        // this exchange's answer.
        EXPECT_TRUE(exchange(command(CMD_IDENTIFY))) << "the next exchange is whole";
    }
}

TEST_F(VirtualServoTest, ALateReplyIsDroppedByTheNextWrite) {
    emulator.adapter().injectFault(0, Fault::LateReply);
    // The identity reply from exchange 0 stays queued after the timeout. Writing the next command
    // must discard it, or this read would return the identity instead of memory.
    EXPECT_FALSE(exchange(command(CMD_IDENTIFY)));
    const auto read = exchange(command(CMD_READ_MEMORY, 64, 8));
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(read->begin() + 5, read->begin() + 13), "VSERVO01") << "not the identity that came late";
    // The last recorded report is the memory reply that was actually read.
    EXPECT_EQ(emulator.adapter().records().back().bytes, *read);
}

// The host's chunked read meets a cut or late reply at either chunk: the read
// fails without hanging, and the next one gets the memory exactly.
TEST_F(VirtualServoTest, AChunkedReadFailsOnACutOrLateReplyAndTheNextOneWorks) {
    // Transport is the host-side link, driving the emulator's adapter as its claimed device.
    // ReadServoMemory fetches kImageSize bytes in chunks, so adding 0 or 1 to exchanges() puts the
    // fault on the first or the second chunk.
    LinkState state;
    state.ClaimedDevice = emulator.adapterDevice();
    Transport transport(state, clock);
    for (const Fault fault : {Fault::ShortReply, Fault::LateReply}) {
        for (const std::size_t chunk : {0u, 1u}) {
            SCOPED_TRACE(::testing::Message() << "fault " << static_cast<int>(fault) << ", chunk " << chunk);
            emulator.adapter().injectFault(emulator.adapter().exchanges() + chunk, fault);
            std::array<std::uint8_t, kImageSize> memory{};
            const auto before = clock.now();
            EXPECT_FALSE(transport.ReadServoMemory(CMD_READ_MEMORY, 0, memory.data(), kImageSize));
            // Checks that the failed read costs about one 500 ms time limit at most, with room to
            // spare.
            EXPECT_LE(clock.now() - before, milliseconds(600));
            ASSERT_TRUE(transport.ReadServoMemory(CMD_READ_MEMORY, 0, memory.data(), kImageSize));
            EXPECT_EQ(memory, VirtualServoState::defaultMemory());
        }
    }
}

TEST_F(VirtualServoTest, UnplugFaultRemovesTheAdapterAtTheNextEvents) {
    std::vector<std::string> unplugged;
    emulator.controller().setOnDeviceUnplug([&](const auto& d) { unplugged.push_back(d->path()); });
    emulator.controller().start();
    emulator.adapter().injectFault(0, Fault::Unplug);
    // The unplug fault makes this exchange fail. The unplug callback only runs later, when
    // processPendingEvents handles the event, yet the adapter already refuses writes before that.
    EXPECT_FALSE(exchange(command(CMD_IDENTIFY)));
    EXPECT_TRUE(unplugged.empty()) << "not in the middle of a transfer";
    EXPECT_FALSE(emulator.adapter().writeReport(command(CMD_IDENTIFY)));
    emulator.controller().processPendingEvents();
    EXPECT_EQ(unplugged, std::vector<std::string>{"virtual:0"});
}

}  // namespace
}  // namespace servoprog
