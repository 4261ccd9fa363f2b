// Claims and hot-plug bookkeeping, through the virtual controller.
#include "emulator/virtual_adapter.h"
#include "emulator/virtual_controller.h"

#include <gtest/gtest.h>

#include <poll.h>

namespace servoprog {
namespace {

// Each test gets a new fixture, so the clock, the servo, the controller and the event log start
// fresh, and no claim or queued event carries over from one test to the next.
class ControllerTest : public ::testing::Test {
protected:
    // Every adapter made here shares the fixture's servo and clock. The vendor and product IDs
    // default to the adapter's own, so a test passes them only to make a device that does not
    // match.
    std::shared_ptr<VirtualAdapter> device(const std::string& path, std::uint16_t vid = kAdapterVendorId,
                                           std::uint16_t pid = kAdapterProductId) {
        return std::make_shared<VirtualAdapter>(servo, clock, path, vid, pid);
    }

    // Whether a window watching the controller would wake: its descriptor
    // is readable. A WebAssembly module has no descriptor; there the page
    // asks whether events wait.
    bool readable() const {
#ifdef __EMSCRIPTEN__
        EXPECT_EQ(controller.eventFd(), -1);
        return controller.hasPendingEvents();
#else
        // A zero timeout makes the poll a check that never blocks. It returns 1 only when this one
        // descriptor has input waiting.
        pollfd p{controller.eventFd(), POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
#endif
    }

    ManualClock clock;
    VirtualServo servo;
    VirtualController controller;
    std::vector<std::string> events;

    void SetUp() override {
        // Arrivals are logged as '+path' and unplugs as '-path', so a test can check the order of
        // events as one list of strings.
        controller.setOnArrival([&](const auto& d) { events.push_back('+' + d->path()); });
        controller.setOnDeviceUnplug([&](const auto& d) { events.push_back('-' + d->path()); });
    }
};

// Plugs made before start() only queue events: processPendingEvents delivers nothing until
// start(). start() then reports every queued arrival in plug order. This includes "other" with
// vendor 0x1234, so arrivals are not filtered by ID.
TEST_F(ControllerTest, ArrivalsWaitForStartThenComeAsEvents) {
    controller.plug(device("a"));
    controller.plug(device("other", 0x1234, kAdapterProductId));
    EXPECT_TRUE(readable());
    controller.processPendingEvents();
    EXPECT_TRUE(events.empty()) << "nothing before the first enumeration";
    controller.start();
    EXPECT_EQ(events, (std::vector<std::string>{"+a", "+other"}));
    // start() delivered the queued events itself, so nothing is left to make the descriptor
    // readable.
    EXPECT_FALSE(readable());

    controller.plug(device("b"));
    controller.unplug("a");
    // Unplugging a path that was never plugged adds no '-' event, as the final list shows.
    controller.unplug("never-seen");
    EXPECT_TRUE(readable());
    controller.processPendingEvents();
    EXPECT_EQ(events, (std::vector<std::string>{"+a", "+other", "+b", "-a"}));
}

// "other" has a different product ID and is skipped, so the first two checkouts get "a" and then
// "b". A third finds no free match and gets nullptr.
TEST_F(ControllerTest, CheckOutClaimsFirstFreeMatchingDevice) {
    controller.plug(device("other", kAdapterVendorId, 0x0001));
    controller.plug(device("a"));
    controller.plug(device("b"));
    controller.start();

    auto first = controller.CheckOutByID(kAdapterVendorId, kAdapterProductId);
    auto second = controller.CheckOutByID(kAdapterVendorId, kAdapterProductId);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->path(), "a");
    EXPECT_EQ(second->path(), "b");
    EXPECT_EQ(controller.CheckOutByID(kAdapterVendorId, kAdapterProductId), nullptr);

    controller.release(first);
    EXPECT_FALSE(controller.isClaimed(*first));
    // release returns the same shared object to the pool, so the next checkout hands back that
    // very pointer.
    EXPECT_EQ(controller.CheckOutByID(kAdapterVendorId, kAdapterProductId), first);
}

TEST_F(ControllerTest, UnpluggedClaimedDeviceStaysValidUntilReleased) {
    controller.plug(device("a"));
    controller.start();
    auto claimed = controller.CheckOutByID(kAdapterVendorId, kAdapterProductId);
    controller.unplug("a");
    controller.processPendingEvents();
    // Once the unplug is processed, the device drops out of devices(), yet the claimed pointer
    // stays usable until release. After release, a replugged "a" can be claimed again.
    EXPECT_TRUE(controller.devices().empty());
    EXPECT_EQ(claimed->path(), "a");
    controller.release(claimed);
    controller.plug(device("a"));
    controller.processPendingEvents();
    EXPECT_NE(controller.CheckOutByID(kAdapterVendorId, kAdapterProductId), nullptr);
}

}  // namespace
}  // namespace servoprog
