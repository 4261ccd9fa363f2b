// servoctl write --each end to end: servoctl runs as its own process while
// the test plugs virtual servos in and out through the state file, each
// step answering what servoctl printed, so no step depends on timing.
#include "servoctl_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using servoprog::testing_support::Outcome;

class ServoctlBatchTest : public servoprog::testing_support::ServoctlTest {
protected:
    // The state file replaced whole, as servoctl may read it at any moment.
    void putState(const nlohmann::json& state) const {
        const fs::path temporary = path("servo.json.new");
        std::ofstream(temporary) << state.dump();
        fs::rename(temporary, stateFile());
    }
    nlohmann::json state() const { return nlohmann::json::parse(readText(stateFile())); }

    // servoctl --emulate=servo.json ARGUMENTS, its standard output and error
    // in one pipe, each line handed to `onLine` with servoctl's process id
    // as it comes; all of them in `output`. Returns the exit status.
    int batch(const std::string& arguments, const std::function<void(const std::string&, pid_t)>& onLine,
              std::string& output) const {
        // The shell gives its own number, then becomes servoctl.
        const std::string command = "cd '" + dir_.string() + "' && echo $$ && exec '" SERVOCTL_PATH
                                    "' --emulate=servo.json " + arguments + " 2>&1";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        if (pipe == nullptr) return -1;
        pid_t servoctl = 0;
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            const std::string line = buffer;
            if (servoctl == 0) {
                servoctl = std::stoi(line);
                continue;
            }
            output += line;
            onLine(line, servoctl);
        }
        const int status = ::pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status)) << output;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// The default servo renamed "VSERVO0<n>", present.
nlohmann::json servoNumber(nlohmann::json state, int n, bool faulty) {
    std::string memory = state["servo"]["memory"];
    memory.replace(2 * 71, 2, '3' + std::to_string(n));
    state["servo"]["memory"] = memory;
    state["servo"]["present"] = true;
    state["servo"].erase("stores_byte");
    if (faulty) state["servo"]["stores_byte"] = {{"offset", 5}, {"as", 1}};
    return state;
}

TEST_F(ServoctlBatchTest, ThreeServosOneFailing) {
    ASSERT_EQ(emulated({"save", path("cfg.svo").string()}).exitCode, 0);
    auto config = readBytes(path("cfg.svo"));
    config[4] = config[5] = 77;
    writeBytes(path("cfg.svo"), config);
    const nlohmann::json initial = state();
    putState(servoNumber(initial, 1, false));

    std::vector<std::string> results;
    std::string output;
    int removed = 0;
    const int status = batch("write cfg.svo --each --count 3", [&](const std::string& line, pid_t) {
        if (line.size() > 3 && std::isdigit(static_cast<unsigned char>(line[0])) && line.substr(1, 2) == "  ") {
            results.push_back(line);
            if (results.size() == 1) {
                EXPECT_EQ(state()["servo"]["memory"].get<std::string>().substr(8, 2), "4D");
            }
            nlohmann::json unplugged = state();
            unplugged["servo"]["present"] = false;
            putState(unplugged);
        } else if (line == "Servo remove!\n") {
            ++removed;
            putState(servoNumber(initial, removed + 1, removed + 1 == 2));
        }
    }, output);
    EXPECT_EQ(status, 1) << output;
    ASSERT_EQ(results.size(), 3u) << output;
    EXPECT_EQ(results[0], "1  QEN VSERVO01  V010A03  written\n");
    EXPECT_EQ(results[1], "2  QEN VSERVO02  V010A03  failed: verify failed, the servo holds other values than "
                          "were written (sent -> read back): byte 5: 0x4D -> 0x01\n");
    EXPECT_EQ(results[2], "3  QEN VSERVO03  V010A03  written\n");
    EXPECT_NE(output.find("Written: 2, failed: 1\n"), std::string::npos) << output;
    EXPECT_EQ(state()["servo"]["memory"].get<std::string>().substr(8, 4), "4D4D");
    // Each servo's state before its Write was kept.
    const Outcome list = servoctl({"backups", "--json"});
    EXPECT_EQ(nlohmann::json::parse(list.out).size(), 3u) << list.err;
}

// Ctrl-C while the batch waits: the summary so far, and a failure's exit
// status, as the batch did not do all it was asked.
TEST_F(ServoctlBatchTest, CtrlCPrintsTheSummarySoFar) {
    ASSERT_EQ(emulated({"info"}).exitCode, 0);
    std::string output;
    const int status = batch("write --each --set angle=66", [](const std::string& line, pid_t servoctl) {
        // Servo 1 written; the batch now waits for it to go.
        if (line == "Unplug servo 1.\n") ::kill(servoctl, SIGINT);
    }, output);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("1  QEN VSERVO01  V010A03  written\n"), std::string::npos) << output;
    EXPECT_TRUE(output.ends_with("Written: 1, failed: 0\n")) << output;
}

TEST_F(ServoctlBatchTest, QuietHoldsTheWaitingLinesBack) {
    const Outcome run = emulated({"--quiet", "write", "--each", "--count", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "1  QEN VSERVO01  V010A03  written\nWritten: 1, failed: 0\n");
}

// A count without --each, a missing file: refused before any servo.
TEST_F(ServoctlBatchTest, MistakesStopBeforeAnyServo) {
    const struct {
        Args arguments;
        int code;
    } cases[] = {
        {{"write", "--count", "2"}, 2},
        {{"write", path("missing.svo").string(), "--each", "--count", "1"}, 3},
    };
    for (const auto& c : cases) {
        const Outcome run = emulated(c.arguments);
        EXPECT_EQ(run.exitCode, c.code) << ::testing::PrintToString(c.arguments) << run.err;
        EXPECT_EQ(run.out, "") << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(run.err.find("Adapter plug-in!"), std::string::npos) << run.err;
    }
}

}  // namespace
