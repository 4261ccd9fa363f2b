// A firmware update through the virtual servo, in process, of packages of
// 15, 30 and 60 KiB of flash (16 bytes a record), with the virtual servo in
// memory and with a state file, beside the package check of the same package
// (decrypt and check every line: what the update must do anyway, and what
// `servoctl package check` does). The "line" counter is the time per listing
// line; ratios.sh divides the update's by the check's and compares sizes.
#include "cipher/Xaes.h"
#include "cipher/package_key.h"
#include "emulator/emulator.h"
#include "firmware/firmware_update.h"
#include "firmware/package_check.h"
#include "firmware/package_loader.h"
#include "link/programmer.h"

#include "scratch_folder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace servoprog;

const std::vector<std::uint8_t> kKey(cipher::kFirmwarePackageKey.begin(), cipher::kFirmwarePackageKey.end());

// A listing of `kib` KiB of random bytes from address 0 for the default
// bootloader (id 1A2B): header, erase line, 16-byte records, end record.
std::string Listing(std::size_t kib) {
    std::mt19937 random(static_cast<std::uint32_t>(kib));
    std::vector<std::uint8_t> bytes(kib * 1024);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    FlashImage image;
    image.program(0, bytes);
    return "@1A2B\r\n$0000\r\n" + exportIntelHex(image);
}

struct Package {
    fs::path file;
    std::size_t lines = 0;
};

// The package of `kib` KiB, made once per size.
const Package& PackageOf(std::size_t kib) {
    static std::map<std::size_t, Package> made;
    auto it = made.find(kib);
    if (it != made.end()) return it->second;
    const std::string listing = Listing(kib);
    const fs::path plain = scratch().dir / ("listing-" + std::to_string(kib) + ".txt");
    std::ofstream(plain, std::ios::binary) << listing;
    Package package{scratch().dir / ("firmware-" + std::to_string(kib) + ".sfw"), 0};
    cipher::TXAes xaes;
    if (!xaes.AESEncFile(plain, package.file, kKey.data())) throw std::runtime_error("cannot make the package");
    fs::remove(plain);
    package.lines = LoadFirmwareListing(package.file, kKey).listing.lines.size();
    return made.emplace(kib, package).first->second;
}

// The window's ports with nothing to show: the update's own work is timed.
class QuietPorts : public MessageLog, public PollTimer, public ProgrammerView, public UpdateHost, public ProgressPort {
public:
    explicit QuietPorts(fs::path package) : package_(std::move(package)) {}
    void append(const std::string&) override {}
    void clear() override {}
    void deleteLast() override {}
    void repaint() override {}
    void start() override {}
    void stop() override {}
    void showConnection(bool) override {}
    void showFamilyAPage() override {}
    void showSettings() override {}
    std::optional<PackageChoice> choosePackage() override { return package_; }
    void progress(const UpdateProgress&) override {}

private:
    fs::path package_;
};

void PerLine(benchmark::State& state, std::size_t lines) {
    state.counters["line"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

// One emulated update as a servoctl run does it: the virtual servo made
// (its state file read), the update from the hello to the exit.
void Update(benchmark::State& state, bool withStateFile) {
    const Package& package = PackageOf(static_cast<std::size_t>(state.range(0)));
    const std::string stateFile =
        withStateFile ? (scratch().dir / ("servo-" + std::to_string(state.range(0)) + ".json")).string() : "";
    for (auto _ : state) {
        ManualClock clock;
        Emulator emulator(clock, stateFile);
        QuietPorts ports(package.file);
        Programmer programmer(emulator.controller(), ports, ports, ports, clock);
        AdapterEvents routed(emulator.controller(), programmer);
        emulator.controller().start();
        if (programmer.read().outcome != ReadOutcome::Done) state.SkipWithError("the servo was not identified");
        FirmwareUpdate update(programmer.updateLink(), ports, ports, ports, ports, kKey);
        const UpdateResult result = update.run();
        if (result.outcome != UpdateOutcome::Done) state.SkipWithError("the update did not end with success");
    }
    PerLine(state, package.lines);
}

void Update_InMemory(benchmark::State& state) { Update(state, false); }
void Update_StateFile(benchmark::State& state) { Update(state, true); }

void PackageCheck(benchmark::State& state) {
    const Package& package = PackageOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const ListingCheck check = readPackage(package.file, kKey);
        if (!std::holds_alternative<CheckedListing>(check)) state.SkipWithError("the package does not check");
        benchmark::DoNotOptimize(&check);
    }
    PerLine(state, package.lines);
}

// Real time: the state file's flushes to disk are part of what a user waits for.
BENCHMARK(PackageCheck)->ArgName("kib")->Arg(15)->Arg(30)->Arg(60)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Update_InMemory)->ArgName("kib")->Arg(15)->Arg(30)->Arg(60)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Update_StateFile)->ArgName("kib")->Arg(15)->Arg(30)->Arg(60)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
