// The devices the options choose. The virtual adapter answers at once, so
// nothing paces it: its pauses take no time, for the window as for servoctl.
#include "devices/devices.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace servoprog {
namespace {

using DevicesTest = testing_support::TempDir;

// A pause the protocol asks for (the chunk pause, the hello's) returns at
// once and moves the clock on by exactly that pause, with the virtual servo
// in memory and in a state file alike.
TEST_F(DevicesTest, TheVirtualAdapterRunsOnVirtualTime) {
    for (const std::string& stateFile : {std::string(), path("servo.json").string()}) {
        SCOPED_TRACE(stateFile);
        Devices devices(DeviceChoice{stateFile, {}});
        ASSERT_NE(devices.emulator(), nullptr);
        EXPECT_EQ(&devices.controller(), &devices.emulator()->controller());
        Clock& clock = devices.clock();
        const Clock::Duration before = clock.now();
        clock.sleep(std::chrono::milliseconds(25));
        EXPECT_EQ(clock.now() - before, std::chrono::milliseconds(25));
    }
}

}  // namespace
}  // namespace servoprog
