// A firmware update wired to the virtual servo, with ports that record what
// the window would show.
#pragma once

#include "firmware/firmware_update.h"

#include "cipher/Xaes.h"
#include "cipher/package_key.h"
#include "device/clock.h"
#include "emulator/emulator.h"
#include "fake_ports.h"
#include "link/programmer.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace servoprog {

class UpdateFixture : public testing_support::TempDir {
public:
    static std::vector<std::uint8_t> packageKey() {
        return {cipher::kFirmwarePackageKey.begin(), cipher::kFirmwarePackageKey.end()};
    }

    // The adapter is claimed and its family-A servo found by the poll, as
    // before a click on the update button.
    void SetUp() override {
        TempDir::SetUp();
        emulator.controller().start();
        findServo();
    }

    // A poll tick; the log and the adapter's records start empty after it.
    void findServo() {
        programmer.pollTick();
        host.log.clear();
        emulator.adapter().clearRecords();
    }
    // The adapter goes away or comes back, as the controller reports it.
    void unplugAdapter() {
        emulator.controller().unplug("virtual:0");
        emulator.controller().processPendingEvents();
    }
    void plugAdapter() {
        emulator.controller().plug(emulator.adapterDevice());
        emulator.controller().processPendingEvents();
    }
    void setIdentity(std::array<std::uint8_t, 4> identity) {
        VirtualServoState servo = emulator.servo().state();
        servo.identity = identity;
        emulator.servo().setState(servo);
    }

    // Encrypts `listing` into a package with `key` and offers it in the dialog.
    std::filesystem::path offer(const std::string& listing, const std::vector<std::uint8_t>& key = packageKey()) {
        const std::filesystem::path plain = path("listing.txt");
        std::ofstream(plain, std::ios::binary) << listing;
        const std::filesystem::path package = path("package.sfw");
        cipher::TXAes xs;
        EXPECT_TRUE(xs.AESEncFile(plain, package, key.data()));
        std::filesystem::remove(plain);
        host.package = package;
        return package;
    }

    // Byte 1 of every report sent, in order.
    std::vector<std::uint8_t> sent() const {
        std::vector<std::uint8_t> bytes;
        for (const Report& report : emulator.adapterDevice()->commands()) bytes.push_back(report[1]);
        return bytes;
    }

    ManualClock clock;
    Emulator emulator{clock};
    FakePorts host;
    Programmer programmer{emulator.controller(), host, host, host, clock};
    AdapterEvents routed{emulator.controller(), programmer};
    const LinkState& state = programmer.state();
    FirmwareUpdate update{programmer.updateLink(), host, host, host, host, packageKey(), FillBytes(11)};
};

}  // namespace servoprog
