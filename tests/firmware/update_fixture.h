// A firmware update wired to the virtual servo, with ports that record what
// the window would show.
#pragma once

#include "firmware/firmware_update.h"

#include "cipher/Xaes.h"
#include "cipher/package_key.h"
#include "device/clock.h"
#include "emulator/emulator.h"
#include "fake_ports.h"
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
    static std::vector<std::uint8_t> PackageKey() {
        return {cipher::kFirmwarePackageKey.begin(), cipher::kFirmwarePackageKey.end()};
    }

    void SetUp() override {
        TempDir::SetUp();
        state.ClaimedDevice = emulator.adapterDevice();
        state.LinkUp = true;
        state.Family = ServoFamily::FamilyA;
        host.timer = true;  // the poll ran before the click
    }

    // Encrypts `listing` into a package with `key` and offers it in the dialog.
    std::filesystem::path Offer(const std::string& listing,
                                const std::vector<std::uint8_t>& key = PackageKey()) {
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
    std::vector<std::uint8_t> Sent() const {
        std::vector<std::uint8_t> bytes;
        for (const Report& report : emulator.adapterDevice()->commands()) bytes.push_back(report[1]);
        return bytes;
    }

    ManualClock clock;
    Emulator emulator{clock};
    LinkState state;
    Transport transport{state, clock};
    FakePorts host;
    FirmwareUpdate update{transport, host, host, host, PackageKey(), FillBytes(11)};
};

}  // namespace servoprog
