// servoctl runs sharing one state file: commands that only read leave it
// alone, a read-only file is refused by name, a Write made while another
// process updates the firmware survives the update, and an update killed
// midway leaves one whole file and nothing beside it, and a signal other
// than SIGKILL waits for the update to end.
#include "emulator/virtual_bootloader.h"

#include "run_program.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using servoprog::testing_support::Outcome;
using Args = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// A listing for the bootloader with id 1A2B: header, one erase line, `image`
// in records of 16 bytes from address 0, end record.
std::string Listing(const Bytes& image) {
    servoprog::FlashImage flash;
    flash.program(0, image);
    return "@1A2B\r\n$0000\r\n" + servoprog::exportIntelHex(flash);
}

Bytes RandomImage(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes image(size);
    for (std::uint8_t& b : image) b = static_cast<std::uint8_t>(random());
    return image;
}

pid_t Start(const std::vector<std::string>& args, const fs::path& dir) {
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {  // only calls that are safe between fork and exec
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && ::dup2(null, 0) == 0 && ::dup2(null, 1) == 1 && ::dup2(null, 2) == 2 &&
            ::chdir(dir.c_str()) == 0)
            ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

class ServoctlStateTest : public servoprog::testing_support::TempDir {
protected:
    void SetUp() override {
        TempDir::SetUp();
        state = path("servo.json").string();
    }

    Outcome servoctl(Args args) const {
        args.insert(args.begin(), "--emulate=" + state);
        return servoprog::testing_support::runProgram(SERVOCTL_PATH, args, dir_);
    }
    // A package of `image` made by servoctl itself.
    std::string package(const Bytes& image, const std::string& name) const {
        std::ofstream(path("listing.txt"), std::ios::binary) << Listing(image);
        const Outcome made =
            servoprog::testing_support::runProgram(SERVOCTL_PATH, {"package", "encrypt", "listing.txt", name}, dir_);
        EXPECT_EQ(made.exitCode, 0) << made.err;
        fs::remove(path("listing.txt"));
        return name;
    }
    nlohmann::json onDisk() const { return nlohmann::json::parse(readText(state)); }
    // The flash as servoctl exports it, as a binary image from address 0.
    Bytes flash() const {
        const Outcome exported = servoctl({"flash-export", "flash.hex"});
        EXPECT_EQ(exported.exitCode, 0) << exported.err;
        Bytes image;
        std::ifstream in(path("flash.hex"));
        for (std::string line; std::getline(in, line);) {
            const std::size_t count = std::stoul(line.substr(1, 2), nullptr, 16);
            if (line.substr(7, 2) != "00") continue;
            const std::size_t address = std::stoul(line.substr(3, 4), nullptr, 16);
            if (image.size() < address + count) image.resize(address + count);
            for (std::size_t i = 0; i < count; ++i)
                image[address + i] = static_cast<std::uint8_t>(std::stoul(line.substr(9 + 2 * i, 2), nullptr, 16));
        }
        fs::remove(path("flash.hex"));
        return image;
    }
    int angle() const {
        const Outcome read = servoctl({"read", "--json"});
        EXPECT_EQ(read.exitCode, 0) << read.err;
        return read.exitCode == 0 ? nlohmann::json::parse(read.out)["angle"].get<int>() : -1;
    }
    // A servoctl process updating from `sfw`, once the state file shows its
    // erase saved (a new file replaced the old one); -1 if it could not start.
    pid_t startUpdatePastItsErase(const std::string& sfw) const {
        const ino_t before = inode();
        const pid_t pid = Start({SERVOCTL_PATH, "--emulate=" + state, "update", sfw}, dir_);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pid > 0 && inode() == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return pid;
    }
    ino_t inode() const {
        struct stat status {};
        return ::stat(state.c_str(), &status) == 0 ? status.st_ino : 0;
    }

    std::string state;
};

TEST_F(ServoctlStateTest, CommandsThatOnlyReadLeaveTheFileAlone) {
    ASSERT_EQ(servoctl({"write", "--set", "angle=100"}).exitCode, 0);
    fs::remove(state + ".lock");
    ASSERT_EQ(::chmod(state.c_str(), 0644), 0);
    const std::string text = readText(state);
    const ino_t before = inode();
    for (const Args& args : {Args{"info"}, Args{"read"}, Args{"info", "--json"}}) {
        const Outcome run = servoctl(args);
        EXPECT_EQ(run.exitCode, 0) << args[0] << ": " << run.err;
    }
    EXPECT_EQ(flash(), Bytes{});
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(readText(state), text);
    EXPECT_EQ(fs::status(state).permissions(), fs::perms(0644));
    EXPECT_EQ(entries(), std::vector<std::string>{"servo.json"}) << "no lock file, no temporary file";
}

TEST_F(ServoctlStateTest, AChangeToAReadOnlyFileFailsNamingIt) {
    const std::string sfw = package(RandomImage(64, 1), "firmware.sfw");
    ASSERT_EQ(servoctl({"info"}).exitCode, 0);
    ASSERT_EQ(::chmod(state.c_str(), 0444), 0);
    const std::string text = readText(state);
    for (const Args& args : {Args{"write", "--set", "angle=100"}, Args{"update", sfw}}) {
        const Outcome run = servoctl(args);
        EXPECT_EQ(run.exitCode, 3) << args[0] << ": " << run.err;
        EXPECT_NE(run.err.find("servoctl: Cannot write file " + state + ": it is read-only"), std::string::npos)
            << run.err;
    }
    EXPECT_EQ(readText(state), text);
    EXPECT_EQ(angle(), 120) << "the file still serves reads";
}

// Stopped after its erase was saved, and not inside a save (the lock is
// free), the update is in the middle of its records: a Write made by another
// process then must survive the update's exit save, and the update's flash the
// Write's save.
TEST_F(ServoctlStateTest, AWriteMadeDuringAnUpdateSurvivesIt) {
    // An erase of an empty flash changes nothing and saves nothing.
    ASSERT_EQ(servoctl({"update", package(RandomImage(16, 1), "small.sfw")}).exitCode, 0);
    const Bytes image = RandomImage(60 * 1024, 2);
    const std::string sfw = package(image, "firmware.sfw");
    const pid_t pid = startUpdatePastItsErase(sfw);
    ASSERT_GT(pid, 0);
    const int lock = ::open((state + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    int status = 0;
    for (;;) {
        ::kill(pid, SIGSTOP);
        ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(status)) << "the update ended before it could be stopped";
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) break;
        ::kill(pid, SIGCONT);  // stopped inside its erase save: let it leave the lock
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ::close(lock);

    EXPECT_EQ(flash(), Bytes{}) << "stopped after its erase";
    const Outcome write = servoctl({"write", "--set", "angle=77"});
    EXPECT_EQ(write.exitCode, 0) << write.err;
    ::kill(pid, SIGCONT);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(angle(), 77);
    EXPECT_EQ(flash(), image);
}

// Killed after its erase was saved, while records go out: the file is the
// erased one, whole, and no temporary file is left; the next update works.
// (Only SIGKILL can cut an update short; see the test below.)
TEST_F(ServoctlStateTest, AnUpdateKilledMidwayLeavesOneWholeFile) {
    const Bytes first = RandomImage(1024, 3), second = RandomImage(60 * 1024, 4);
    const std::string small = package(first, "small.sfw"), big = package(second, "big.sfw");
    for (const int signal : {SIGKILL}) {
        SCOPED_TRACE(signal);
        ASSERT_EQ(servoctl({"update", small}).exitCode, 0);
        ASSERT_EQ(flash(), first);
        const pid_t pid = startUpdatePastItsErase(big);
        ASSERT_GT(pid, 0);
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the update ended before it could be killed";

        EXPECT_NO_THROW(onDisk());
        EXPECT_EQ(flash(), Bytes{}) << "the erase is saved, the records that followed are not";
        for (const std::string& name : entries())
            EXPECT_TRUE(name == "servo.json" || name == "servo.json.lock" || name.ends_with(".sfw"))
                << name << " left beside the state file";
    }
    ASSERT_EQ(servoctl({"update", big}).exitCode, 0);
    EXPECT_EQ(flash(), second);
}

// Ctrl-C, SIGTERM or SIGHUP after the erase would leave the servo without
// working firmware: the update goes on to its end, and the signal ends
// servoctl only then.
TEST_F(ServoctlStateTest, ASignalAfterTheEraseTakesEffectOnceTheUpdateHasEnded) {
    const Bytes first = RandomImage(1024, 5), second = RandomImage(60 * 1024, 6);
    const std::string small = package(first, "small.sfw"), big = package(second, "big.sfw");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ASSERT_EQ(servoctl({"update", small}).exitCode, 0);
        const pid_t pid = startUpdatePastItsErase(big);
        ASSERT_GT(pid, 0);
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the signal was lost: " << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(flash(), second) << "the update was cut short";
    }
}

}  // namespace
