// servoctl write --each end to end: servoctl runs as its own process while
// the test plugs virtual servos in and out through the state file, each
// step answering what servoctl printed, so no step depends on timing.
#include "servoctl_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

    // Standard output and error in one pipe, read line by line.
    const std::string command = "cd '" + dir_.string() + "' && '" SERVOCTL_PATH "' --emulate=servo.json write cfg.svo --each --count 3 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> results;
    std::string output;
    int removed = 0;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        const std::string line = buffer;
        output += line;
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
    }
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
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

TEST_F(ServoctlBatchTest, CountNeedsEach) {
    const Outcome run = emulated({"write", "--count", "2"});
    EXPECT_EQ(run.exitCode, 2);
}

TEST_F(ServoctlBatchTest, AMissingFileStopsBeforeAnyServo) {
    const Outcome run = emulated({"write", path("missing.svo").string(), "--each", "--count", "1"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "");
}

}  // namespace
