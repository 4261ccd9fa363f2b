// Every exchange of the presence poll, Read, Write and Open+Write, each with
// every way a reply can go wrong, through the virtual adapter on a manual
// clock: the outcome, its one log line, a bounded wait, the servo and the
// shared image left alone where the command failed before writing, and the
// link usable again afterwards.
#include "fake_ports.h"

#include "device/timeouts.h"
#include "emulator/emulator.h"
#include "files/svo_file.h"
#include "link/programmer.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace servoprog {
namespace {

using Lines = std::vector<std::string>;

const char* faultName(Fault fault) {
    switch (fault) {
    case Fault::WriteFails: return "WriteFails";
    case Fault::NoReply: return "NoReply";
    case Fault::Refuse: return "Refuse";
    case Fault::ErrorByte: return "ErrorByte";
    case Fault::Acknowledge2: return "Acknowledge2";
    case Fault::Unplug: return "Unplug";
    case Fault::NoPermission: return "NoPermission";
    case Fault::ShortReply: return "ShortReply";
    case Fault::LateReply: return "LateReply";
    }
    return "?";
}

class FaultMatrix : public testing_support::TempDir {
protected:
    void SetUp() override {
        TempDir::SetUp();
        // Distinct bytes everywhere, so a stray write or copy shows.
        auto s = servo().state();
        std::iota(s.memory.begin() + 6, s.memory.begin() + 48, std::uint8_t{1});
        servo().setState(s);
        emulator.controller().start();
    }

    VirtualServo& servo() { return emulator.servo(); }
    // The adapter the Programmer holds now: after an unplug, the one plugged
    // back in its place.
    VirtualAdapter& adapter() { return replugged ? *replugged : emulator.adapter(); }
    void injectAt(std::size_t exchange, Fault fault) { adapter().injectFault(adapter().exchanges() + exchange, fault); }
    std::size_t sentSince(std::size_t before) { return adapter().exchanges() - before; }

    // Delivers a queued unplug and, if one came, plugs a fresh adapter on the
    // same servo back in, as a user would.
    void settleAndReplug() {
        emulator.controller().processPendingEvents();
        if (adapter().unplugged()) {
            EXPECT_FALSE(programmer.state().LinkUp) << "the unplug reached the Programmer";
            EXPECT_EQ(view.log.back(), "Adapter remove!");
            replugged = std::make_shared<VirtualAdapter>(servo(), clock, "virtual:1");
            emulator.controller().plug(replugged);
            emulator.controller().processPendingEvents();
            EXPECT_TRUE(programmer.state().LinkUp);
        }
    }

    // Waits are bounded by the pauses and time limits of the reports sent.
    void expectBoundedWait(Clock::Duration elapsed, std::size_t sent) {
        const auto bound = std::chrono::duration_cast<Clock::Duration>(
            (kChunkPause + kMemoryReplyTimeout) * static_cast<long>(sent) + kChunkPause);
        EXPECT_LE(elapsed, bound) << sent << " reports";
    }

    // The next tick and a Read work again.
    void expectLinkWorks(PollOutcome nextTick) {
        settleAndReplug();
        EXPECT_EQ(programmer.pollTick(), nextTick);
        EXPECT_EQ(programmer.read().outcome, ReadOutcome::Done);
        EXPECT_EQ(view.last(), "Success read parameter!");
    }

    ManualClock clock;
    Emulator emulator{clock};
    std::shared_ptr<VirtualAdapter> replugged;
    FakePorts view;
    Programmer programmer{emulator.controller(), view, view, view, clock};
    AdapterEvents routed{emulator.controller(), programmer};
};

// ---- the presence poll ----

struct PollCase {
    bool servoKnown;       // a tick has announced the servo already
    std::size_t exchange;  // 0 the identity query, 1 and 2 the image chunks of a plug-in tick
    Fault fault;
    PollOutcome outcome;
    bool pollBusy;         // PollBusy after the tick
    PollOutcome nextTick;  // once the link is back
};

void PrintTo(const PollCase& c, std::ostream* os) {
    *os << (c.servoKnown ? "idle" : "plug-in") << " tick, exchange " << c.exchange << ", " << faultName(c.fault);
}

std::string pollName(const ::testing::TestParamInfo<PollCase>& info) {
    const PollCase& c = info.param;
    return std::string(c.servoKnown ? "Idle" : "PlugIn") + "Exchange" + std::to_string(c.exchange) +
           faultName(c.fault);
}

class PollFaults : public FaultMatrix, public ::testing::WithParamInterface<PollCase> {};

TEST_P(PollFaults, TickOutcomeLineAndRecovery) {
    const PollCase& c = GetParam();
    if (c.servoKnown) {
        ASSERT_EQ(programmer.pollTick(), PollOutcome::Arrived);
    }
    view.log.clear();
    const auto memory = servo().state().memory;
    const int angleBefore = programmer.settings().position(SettingId::Angle);
    programmer.changeSetting(SettingId::Angle, angleBefore == 7 ? 8 : 7);
    const int shown = programmer.settings().position(SettingId::Angle);
    const std::size_t before = adapter().exchanges();
    injectAt(c.exchange, c.fault);

    const auto t0 = clock.now();
    EXPECT_EQ(programmer.pollTick(), c.outcome);
    expectBoundedWait(clock.now() - t0, sentSince(before));

    const bool announced = c.outcome == PollOutcome::Arrived || c.outcome == PollOutcome::ArrivedUnread;
    const bool removed = c.outcome == PollOutcome::Removed;
    EXPECT_EQ(view.log, announced ? Lines{"Servo plug-in!"} : removed ? Lines{"Servo remove!"} : Lines{});
    EXPECT_EQ(programmer.state().PollBusy, c.pollBusy);
    EXPECT_EQ(servo().state().memory, memory) << "the poll only reads";
    EXPECT_TRUE(programmer.sharedImage() == ParameterImage()) << "the poll never touches the shared image";
    if (c.outcome != PollOutcome::Arrived) {
        EXPECT_EQ(programmer.settings().position(SettingId::Angle), shown) << "no image, no change in the editor";
    }
    if (c.fault != Fault::Acknowledge2) {
        EXPECT_EQ(sentSince(before), c.exchange + 1) << "nothing is sent after the failing exchange";
    }

    expectLinkWorks(c.nextTick);
}

std::vector<PollCase> pollCases() {
    std::vector<PollCase> cases;
    for (const Fault fault : {Fault::NoReply, Fault::Refuse, Fault::ErrorByte, Fault::Unplug, Fault::ShortReply,
                              Fault::LateReply, Fault::Acknowledge2}) {
        const bool lost = fault == Fault::NoReply || fault == Fault::Unplug || fault == Fault::ShortReply ||
                          fault == Fault::LateReply;
        const bool unplug = fault == Fault::Unplug;
        // The identity query of a plug-in tick: a failed exchange ends the
        // tick with PollBusy set; a refused or flagged reply is no servo.
        cases.push_back({false, 0, fault, lost ? PollOutcome::ExchangeFailed : PollOutcome::Absent, lost,
                         PollOutcome::Arrived});
        // The identity query of a tick that knew the servo: refused means removed.
        cases.push_back({true, 0, fault, lost ? PollOutcome::ExchangeFailed : PollOutcome::Removed, lost,
                         unplug || !lost ? PollOutcome::Arrived : PollOutcome::Present});
        // The image chunks: announced all the same, read again only after a
        // new arrival; acknowledge 2 is good enough for a transfer.
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}}) {
            const PollOutcome outcome = fault == Fault::Acknowledge2 ? PollOutcome::Arrived : PollOutcome::ArrivedUnread;
            cases.push_back({false, chunk, fault, outcome, false, unplug ? PollOutcome::Arrived : PollOutcome::Present});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Matrix, PollFaults, ::testing::ValuesIn(pollCases()), pollName);

// ---- Read ----

struct ReadCase {
    std::size_t exchange;  // 0 the identity, 1 and 2 the image chunks
    Fault fault;
    ReadOutcome outcome;
    const char* line;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << "Read, exchange " << c.exchange << ", " << faultName(c.fault);
}

std::string readName(const ::testing::TestParamInfo<ReadCase>& info) {
    return "Exchange" + std::to_string(info.param.exchange) + faultName(info.param.fault);
}

class ReadFaults : public FaultMatrix, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadFaults, ReadOutcomeLineAndRecovery) {
    const ReadCase& c = GetParam();
    ASSERT_EQ(programmer.pollTick(), PollOutcome::Arrived);
    view.log.clear();
    const auto memory = servo().state().memory;
    programmer.changeSetting(SettingId::Angle, memory[4] == 7 ? 8 : 7);
    const int shown = programmer.settings().position(SettingId::Angle);
    const std::optional<std::string> nameShown = programmer.shownServo().familyA->name;
    const std::size_t before = adapter().exchanges();
    injectAt(c.exchange, c.fault);

    const auto t0 = clock.now();
    const ReadResult result = programmer.read();
    expectBoundedWait(clock.now() - t0, sentSince(before));

    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(view.log, Lines{c.line});
    EXPECT_EQ(servo().state().memory, memory);
    EXPECT_TRUE(programmer.sharedImage() == ParameterImage()) << "Read leaves the shared image alone";
    if (c.outcome == ReadOutcome::Done) {
        EXPECT_EQ(programmer.settings().position(SettingId::Angle), memory[4]);
    } else {
        EXPECT_EQ(programmer.settings().position(SettingId::Angle), shown) << "a failed read changes no editor value";
        EXPECT_FALSE(result.servo.name);
        EXPECT_EQ(sentSince(before), c.exchange + 1) << "nothing is sent after the failing exchange";
    }
    if (c.outcome == ReadOutcome::ImageFailed) {
        EXPECT_EQ(result.servo.firmware, "V010A03");
        EXPECT_EQ(programmer.state().Family, ServoFamily::FamilyA);
        EXPECT_EQ(programmer.shownServo().familyA->name, nameShown);
    }
    if (c.outcome == ReadOutcome::NotIdentified) {
        EXPECT_EQ(programmer.state().Family, ServoFamily::None);
    }

    expectLinkWorks(c.fault == Fault::Unplug ? PollOutcome::Arrived : PollOutcome::Present);
}

std::vector<ReadCase> readCases() {
    std::vector<ReadCase> cases;
    for (const Fault fault : {Fault::NoReply, Fault::Refuse, Fault::ErrorByte, Fault::Unplug, Fault::ShortReply,
                              Fault::LateReply}) {
        cases.push_back({0, fault, ReadOutcome::NotIdentified, "Error 02:Please check connect of module!"});
        cases.push_back({1, fault, ReadOutcome::ImageFailed, "Error 03:Can't read parameter!"});
        cases.push_back({2, fault, ReadOutcome::ImageFailed, "Error 03:Can't read parameter!"});
    }
    // Unlike the poll, the transfers take acknowledge 2 as a good reply.
    for (const std::size_t exchange : {0, 1, 2})
        cases.push_back({exchange, Fault::Acknowledge2, ReadOutcome::Done, "Success read parameter!"});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Matrix, ReadFaults, ::testing::ValuesIn(readCases()), readName);

// ---- Write, and Write after Open ----

struct WriteCase {
    std::size_t exchange;  // 0 and 1 the read-back chunks, 2 and 3 the write chunks
    Fault fault;
    WriteOutcome outcome;
    const char* line;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << "Write, exchange " << c.exchange << ", " << faultName(c.fault);
}

std::string writeName(const ::testing::TestParamInfo<std::tuple<WriteCase, bool>>& info) {
    const auto& [c, opened] = info.param;
    return std::string(opened ? "OpenThenWrite" : "Write") + "Exchange" + std::to_string(c.exchange) +
           faultName(c.fault);
}

class WriteFaults : public FaultMatrix, public ::testing::WithParamInterface<std::tuple<WriteCase, bool>> {};

TEST_P(WriteFaults, WriteOutcomeLineServoAndSharedImage) {
    const auto& [c, opened] = GetParam();
    ASSERT_EQ(programmer.pollTick(), PollOutcome::Arrived);
    const auto memory = servo().state().memory;
    constexpr std::uint8_t kAngle = 150;
    ParameterImage fromFile;
    if (opened) {
        // A file that differs from the servo in the angle only.
        std::array<std::uint8_t, kImageSize> bytes = memory;
        bytes[4] = bytes[5] = kAngle;
        fromFile = ParameterImage(bytes);
        const std::string file = path("open.svo").string();
        saveSvo(file, fromFile);
        programmer.open(file);
        ASSERT_EQ(programmer.settings().position(SettingId::Angle), kAngle);
    } else {
        programmer.changeSetting(SettingId::Angle, kAngle);
    }
    view.log.clear();
    const std::size_t before = adapter().exchanges();
    injectAt(c.exchange, c.fault);

    const auto t0 = clock.now();
    EXPECT_EQ(programmer.write(), c.outcome);
    expectBoundedWait(clock.now() - t0, sentSince(before));
    EXPECT_EQ(view.log, Lines{c.line});

    const auto after = servo().state().memory;
    switch (c.outcome) {
    case WriteOutcome::ReadBackFailed:
        EXPECT_EQ(after, memory) << "nothing was written";
        EXPECT_TRUE(programmer.sharedImage() == fromFile) << "the shared image is as before";
        break;
    case WriteOutcome::WriteFailed:
        EXPECT_EQ(programmer.sharedImage().byte(4), kAngle) << "the merged image stays for a later Save";
        if (c.exchange == 2) {
            for (std::size_t i = 59; i < kImageSize; ++i)
                EXPECT_EQ(after[i], memory[i]) << "the second chunk never went out: byte " << i;
        }
        break;
    case WriteOutcome::Done:
        EXPECT_EQ(after[4], kAngle);
        EXPECT_EQ(after[5], kAngle);
        EXPECT_EQ(programmer.sharedImage().bytes(), after);
        break;
    case WriteOutcome::NotConnected: ADD_FAILURE() << "the guard let the Write through"; break;
    }
    if (c.outcome != WriteOutcome::Done) {
        EXPECT_EQ(sentSince(before), c.exchange + 1) << "nothing is sent after the failing exchange";
    }

    expectLinkWorks(c.fault == Fault::Unplug ? PollOutcome::Arrived : PollOutcome::Present);
}

std::vector<WriteCase> writeCases() {
    std::vector<WriteCase> cases;
    for (const Fault fault : {Fault::NoReply, Fault::Refuse, Fault::ErrorByte, Fault::Unplug, Fault::ShortReply,
                              Fault::LateReply, Fault::Acknowledge2}) {
        const bool good = fault == Fault::Acknowledge2;
        for (const std::size_t readBack : {0, 1})
            cases.push_back({readBack, fault, good ? WriteOutcome::Done : WriteOutcome::ReadBackFailed,
                             good ? "Success write parameter!" : "Error 04:Can't read parameter!"});
        // The memory write looks at the acknowledge only: an error byte with
        // acknowledge 1 passes.
        const bool written = good || fault == Fault::ErrorByte;
        for (const std::size_t write : {2, 3})
            cases.push_back({write, fault, written ? WriteOutcome::Done : WriteOutcome::WriteFailed,
                             written ? "Success write parameter!" : "Error 06:Can't write parameter!"});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Matrix, WriteFaults, ::testing::Combine(::testing::ValuesIn(writeCases()), ::testing::Bool()),
                         writeName);

}  // namespace
}  // namespace servoprog
