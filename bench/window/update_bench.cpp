// The window's firmware update through the virtual servo beside servoctl's,
// for packages of 2,048 and 20,000 records: the window as `servoprog
// --emulate` has it, from the click on UPF (its package dialog answered at
// once) to the end of the update and the frame after it; servoctl as a user
// runs it, `servoctl --emulate update PACKAGE`, the whole process.
// update_ratios.sh divides the window's time by servoctl's.
#include "Unit1.h"
#include "log_pane.h"
#include "startup.h"

#include "cipher/Xaes.h"
#include "cipher/package_key.h"
#include "devices/devices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include "scratch_folder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace servoprog;

// A package of `records` three-byte records at addresses of their own, after
// the header and one erase line, for the virtual servo's bootloader (1A2B).
const fs::path& PackageOf(int records) {
    static std::map<int, fs::path> made;
    if (auto it = made.find(records); it != made.end()) return it->second;
    const fs::path plain = scratch().dir / "listing.txt";
    {
        std::ofstream out(plain, std::ios::binary);
        out << "@1A2B\r\n$0000\r\n";
        for (int i = 0; i < records; ++i) {
            const int address = 3 * i;
            const int data[3] = {i & 0xFF, (i >> 8) & 0xFF, 0x5A};
            int sum = 3 + (address >> 8) + (address & 0xFF);
            char line[32];
            for (int byte : data) sum += byte;
            std::snprintf(line, sizeof line, ":03%04X00%02X%02X%02X%02X\r\n", address, data[0], data[1], data[2],
                          (0x100 - (sum & 0xFF)) & 0xFF);
            out << line;
        }
        out << ":00000001FF\r\n";
    }
    const fs::path package = scratch().dir / ("firmware-" + std::to_string(records) + ".sfw");
    cipher::TXAes xaes;
    if (!xaes.AESEncFile(plain, package, cipher::kFirmwarePackageKey.data()))
        throw std::runtime_error("cannot make the package");
    fs::remove(plain);
    return made.emplace(records, package).first->second;
}

void WindowUpdate(benchmark::State& state) {
    const fs::path& package = PackageOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        {
            Devices devices(deviceChoice(Options{.emulate = std::string()}));
            TForm1 form(devices.controller(), devices.clock());
            form.setFileChooser([&](TForm1::FileDialog) { return QString::fromStdString(package.string()); });
            form.show();
            // The adapter arrives with the first turn of events, a tick finds the servo.
            QCoreApplication::processEvents();
            QMetaObject::invokeMethod(form.findChild<QTimer*>("tmr1"), "timeout");
            QCoreApplication::processEvents();
            state.ResumeTiming();
            form.findChild<QAbstractButton*>("vgbtnUPF")->click();
            QCoreApplication::processEvents();
            state.PauseTiming();
            const QStringList lines = form.findChild<LogPane*>("cxm1")->lines();
            if (lines.isEmpty() || lines.last() != "Success Update!") state.SkipWithError("the update failed");
        }
        state.ResumeTiming();
    }
}

void ServoctlUpdate(benchmark::State& state) {
    const std::string package = PackageOf(static_cast<int>(state.range(0))).string();
    char* argv[] = {const_cast<char*>(SERVOCTL_PATH), const_cast<char*>("--emulate"), const_cast<char*>("update"),
                    const_cast<char*>(package.c_str()), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (::posix_spawn(&pid, argv[0], &quiet, nullptr, argv, environ) != 0 || ::waitpid(pid, &status, 0) != pid ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("servoctl update failed");
    }
    posix_spawn_file_actions_destroy(&quiet);
}

BENCHMARK(WindowUpdate)->ArgName("records")->Arg(2048)->Arg(20000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ServoctlUpdate)->ArgName("records")->Arg(2048)->Arg(20000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
