// The real backend (udev enumeration and monitor, hidapi on hidraw) against a
// faked hidraw node whose device end is served by the virtual servo. Runs
// under the umockdev preload library, which redirects /sys, /dev and udev to
// a test bed built here.
#include "adapter_bed.h"
#include "fake_ports.h"
#include "umockdev_preload.h"

#include "emulator/virtual_adapter.h"
#include "hidraw/hidraw_controller.h"
#include "link/programmer.h"

#include <gtest/gtest.h>
#include <umockdev.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace servoprog {
namespace {

// The preload library must be in place before the program starts. ctest
// passes this program only the first of the test environment's variables, so
// without the preload it starts itself again with it (and with ASan told
// that the preload may come before it).
[[maybe_unused]] const bool kRestarted = [] {
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload && std::strstr(preload, "libumockdev-preload")) return false;
    testing_support::addUmockdevPreload();
    ::setenv("LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS ":print_suppressions=0", 0);
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string line{std::istreambuf_iterator<char>(in), {}};
    std::vector<char*> argv;
    for (std::size_t at = 0; at < line.size(); at += std::strlen(&line[at]) + 1) argv.push_back(&line[at]);
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    return false;  // exec failed: SetUp reports the missing preload
}();

using testing_support::AdapterBed;

class UmockdevTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* preload = std::getenv("LD_PRELOAD");
        ASSERT_TRUE(preload && std::strstr(preload, "libumockdev-preload")) << "the umockdev preload is missing";
        bed = std::make_unique<AdapterBed>(testing_support::adapterTree("Servo Adapter \xC3\xA9", "Maker"));
    }

    void TearDown() override {
        routed.reset();
        programmer.reset();
        controller.reset();
        bed.reset();
    }

    VirtualServoState servoState() { return bed->servoState(); }

    void makeProgrammer() {
        controller = std::make_unique<HidrawController>();
        programmer = std::make_unique<Programmer>(*controller, view, view, view, clock);
        routed = std::make_unique<AdapterEvents>(*controller, *programmer);
    }

    // Waits (bounded) for the monitor to have an event, then delivers it.
    void deliverEvent() {
        pollfd p{controller->eventFd(), POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 5000), 1) << "no uevent arrived";
        controller->processPendingEvents();
    }

    std::unique_ptr<AdapterBed> bed;
    ManualClock clock;
    FakePorts view;
    std::unique_ptr<HidrawController> controller;
    std::unique_ptr<Programmer> programmer;
    std::unique_ptr<AdapterEvents> routed;
};

TEST_F(UmockdevTest, ClaimPollReadWriteAndHotPlug) {
    makeProgrammer();
    controller->start();
    EXPECT_EQ(view.log, (std::vector<std::string>{"Adapter plug-in!", "Info:Servo Adapter \xC3\xA9"}));
    ASSERT_TRUE(programmer->state().LinkUp);
    EXPECT_EQ(programmer->state().ClaimedDevice->path(), "/dev/hidraw0");
    EXPECT_EQ(bed->opens(), 0) << "the node is opened on first use, not at the claim";

    programmer->pollTick();
    EXPECT_EQ(bed->opens(), 1);
    EXPECT_EQ(view.last(), "Servo plug-in!");
    const InfoLines lines = infoLines(programmer->shownServo().familyA);
    EXPECT_EQ(lines.firmware, "Firmware: V010A03");
    EXPECT_EQ(lines.name, "Servo Name: QEN VSERVO01");
    EXPECT_EQ(programmer->settings().position(SettingId::Angle), 120);

    programmer->changeSetting(SettingId::Angle, 66);
    programmer->write();
    EXPECT_EQ(view.last(), "Success write parameter!");
    EXPECT_EQ(servoState().memory[4], 66);
    programmer->changeSetting(SettingId::Angle, 1);
    programmer->read();
    EXPECT_EQ(view.last(), "Success read parameter!");
    EXPECT_EQ(programmer->settings().position(SettingId::Angle), 66);

    umockdev_testbed_uevent(bed->testbed(), testing_support::kAdapterSysfs, "remove");
    deliverEvent();
    EXPECT_EQ(view.last(), "Adapter remove!");
    EXPECT_FALSE(programmer->state().LinkUp);
    EXPECT_EQ(programmer->state().ClaimedDevice, nullptr);

    umockdev_testbed_uevent(bed->testbed(), testing_support::kAdapterSysfs, "add");
    deliverEvent();
    EXPECT_EQ(view.log, (std::vector<std::string>{"Adapter plug-in!", "Info:Servo Adapter \xC3\xA9"}));
    programmer->pollTick();
    EXPECT_EQ(view.last(), "Servo plug-in!");
}

TEST_F(UmockdevTest, NoServoAndOnlyNodeFilter) {
    bed->setServoPresent(false);
    makeProgrammer();
    controller->start();
    programmer->pollTick();
    programmer->read();
    EXPECT_EQ(view.last(), "Error 02:Please check connect of module!");

    HidrawController other("/dev/hidraw7");
    other.start();
    EXPECT_TRUE(other.devices().empty()) << "--device picks one node only";
}

TEST_F(UmockdevTest, LateReplyIsNotTakenForTheNextCommandsAnswer) {
    makeProgrammer();
    controller->start();
    programmer->pollTick();
    ASSERT_EQ(view.last(), "Servo plug-in!");

    // A refusal the adapter sent after its command's read had given up.
    Report late{};
    ASSERT_EQ(::write(bed->deviceEnd(), late.data(), late.size()), static_cast<ssize_t>(late.size()));
    pollfd p{bed->deviceEnd(), POLLOUT, 0};
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    programmer->read();
    EXPECT_EQ(view.last(), "Success read parameter!");
    EXPECT_EQ(programmer->settings().position(SettingId::Angle), 120);
}

// A reply cut short is no reply: its missing bytes must never reach the
// servo's memory or the editor as zeros.
TEST_F(UmockdevTest, ShortReplyFailsTheCommandAndChangesNothing) {
    makeProgrammer();
    controller->start();
    programmer->pollTick();
    ASSERT_EQ(view.last(), "Servo plug-in!");
    const auto memoryBefore = servoState().memory;

    struct Case {
        const char* command;
        std::size_t exchange;  // counted from the command's first report
        std::size_t length;
        const char* line;
    };
    const Case cases[] = {
        {"Write, first read-back chunk", 0, 10, "Error 04:Can't read parameter!"},
        {"Write, second read-back chunk", 1, 63, "Error 04:Can't read parameter!"},
        {"Read, identity", 0, 1, "Error 02:Please check connect of module!"},
        {"Read, second chunk", 2, 40, "Error 03:Can't read parameter!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        programmer->changeSetting(SettingId::Angle, 3);
        bed->cutReply(c.exchange, c.length);
        if (c.command[0] == 'W') {
            programmer->write();
        } else {
            programmer->read();
        }
        EXPECT_EQ(view.last(), c.line);
        EXPECT_EQ(servoState().memory, memoryBefore);
        EXPECT_EQ(programmer->state().ClaimedDevice->lastError(), DeviceError::ShortReport);

        programmer->read();
        EXPECT_EQ(view.last(), "Success read parameter!") << "the link works again after the cut reply";
        EXPECT_EQ(programmer->settings().position(SettingId::Angle), 120);
    }
}

// A reply that comes after the host gave up, and an adapter pulled out in
// the middle of a command, on the real backend: the command fails with its
// line, and the link works again (after an unplug, once the adapter is back).
enum class Mishap { Late, Unplug };

struct MishapCase {
    const char* name;
    char command;          // 'P' poll tick, 'R' Read, 'W' Write
    std::size_t exchange;  // counted from the command's first report
    Mishap mishap;
    const char* line;      // nullptr: the tick logs nothing
    bool servoKept;        // failed before anything was written
};

void PrintTo(const MishapCase& c, std::ostream* os) { *os << c.name; }

class ReplyMishapTest : public UmockdevTest, public ::testing::WithParamInterface<MishapCase> {};

TEST_P(ReplyMishapTest, CommandFailsAndTheLinkRecovers) {
    const MishapCase& c = GetParam();
    makeProgrammer();
    controller->start();
    programmer->pollTick();
    ASSERT_EQ(view.last(), "Servo plug-in!");
    const auto memoryBefore = servoState().memory;
    view.log.clear();
    programmer->changeSetting(SettingId::Angle, 3);

    if (c.mishap == Mishap::Late) {
        // Well past the reply time limit of every command here.
        bed->delayReply(c.exchange, std::chrono::milliseconds(800));
    } else {
        bed->unplugAt(c.exchange);
    }
    switch (c.command) {
    case 'P': EXPECT_EQ(programmer->pollTick(), PollOutcome::ExchangeFailed); break;
    case 'R': EXPECT_NE(programmer->read().outcome, ReadOutcome::Done); break;
    case 'W': EXPECT_NE(programmer->write(), WriteOutcome::Done); break;
    }
    EXPECT_EQ(view.log, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    if (c.servoKept) {
        EXPECT_EQ(servoState().memory, memoryBefore);
    }

    if (c.mishap == Mishap::Late) {
        // The late reply is in the node before the next command goes out.
        for (int i = 0; i < 500 && bed->lateRepliesSent() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(bed->lateRepliesSent(), 1);
    } else {
        deliverEvent();
        EXPECT_EQ(view.last(), "Adapter remove!");
        EXPECT_FALSE(programmer->state().LinkUp);
        umockdev_testbed_uevent(bed->testbed(), testing_support::kAdapterSysfs, "add");
        deliverEvent();
        ASSERT_TRUE(programmer->state().LinkUp);
    }
    const PollOutcome tick = programmer->pollTick();
    EXPECT_TRUE(tick == PollOutcome::Arrived || tick == PollOutcome::Present) << static_cast<int>(tick);
    programmer->read();
    EXPECT_EQ(view.last(), "Success read parameter!");
    EXPECT_EQ(programmer->settings().position(SettingId::Angle), servoState().memory[4]);
}

std::vector<MishapCase> mishapCases() {
    std::vector<MishapCase> cases;
    for (const Mishap m : {Mishap::Late, Mishap::Unplug}) {
        const bool late = m == Mishap::Late;
        cases.push_back({late ? "LatePollIdentity" : "UnplugPollIdentity", 'P', 0, m, nullptr, true});
        cases.push_back({late ? "LateReadIdentity" : "UnplugReadIdentity", 'R', 0, m,
                         "Error 02:Please check connect of module!", true});
        cases.push_back(
            {late ? "LateReadSecondChunk" : "UnplugReadSecondChunk", 'R', 2, m, "Error 03:Can't read parameter!", true});
        cases.push_back({late ? "LateWriteFirstReadBack" : "UnplugWriteFirstReadBack", 'W', 0, m,
                         "Error 04:Can't read parameter!", true});
        // The servo took the chunk whose answer went missing.
        cases.push_back({late ? "LateWriteSecondChunk" : "UnplugWriteSecondChunk", 'W', 3, m,
                         "Error 06:Can't write parameter!", false});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(RealBackend, ReplyMishapTest, ::testing::ValuesIn(mishapCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Adapters whose descriptions differ only where the product name comes from.
constexpr const char* kNamingTree =
    "P: /devices/usb1/1-2/1-2:1.0/0003:0471:13AA.0002/hidraw/hidraw1\n"
    "N: hidraw1\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/hidraw1\nA: dev=241:1\n\n"
    "P: /devices/usb1/1-2/1-2:1.0/0003:0471:13AA.0002\n"
    "E: SUBSYSTEM=hid\nE: HID_ID=0003:00000471:000013AA\nE: HID_NAME=Maker\n\n"
    "P: /devices/usb1/1-2/1-2:1.0\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nA: bInterfaceNumber=00\n\n"
    "P: /devices/usb1/1-2\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nA: idVendor=0471\nA: idProduct=13aa\n"
    "A: manufacturer=Maker\n\n"
    "P: /devices/virtual/misc/uhid/0005:0471:13AA.0003/hidraw/hidraw2\n"
    "N: hidraw2\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/hidraw2\nA: dev=241:2\n\n"
    "P: /devices/virtual/misc/uhid/0005:0471:13AA.0003\n"
    "E: SUBSYSTEM=hid\nE: HID_ID=0005:00000471:000013AA\nE: HID_NAME=Wireless Servo Adapter\n";

TEST_F(UmockdevTest, ProductNameIsTheUsbProductStringOrTheHidNameWithoutUsb) {
    ASSERT_TRUE(umockdev_testbed_add_from_string(bed->testbed(), kNamingTree, nullptr));
    makeProgrammer();
    controller->start();
    const std::pair<const char*, const char*> cases[] = {
        {"/dev/hidraw0", "Servo Adapter \xC3\xA9"},
        {"/dev/hidraw1", ""},  // USB without a product string: not the manufacturer from HID_NAME
        {"/dev/hidraw2", "Wireless Servo Adapter"},
    };
    const auto devices = controller->devices();
    for (const auto& [node, name] : cases) {
        SCOPED_TRACE(node);
        auto found = std::find_if(devices.begin(), devices.end(), [&](const auto& d) { return d->path() == node; });
        ASSERT_NE(found, devices.end());
        EXPECT_EQ((*found)->productName(), name);
    }
}

}  // namespace
}  // namespace servoprog
