// Every recording in this folder replayed against servoctl's real backend:
// umockdev-run builds the recorded adapter node, answers the recorded ioctls
// and plays the recorded session on it, stopping at the first report servoctl
// writes that differs from the recorded one. The replay must end as the
// recording says (exit code, standard output, log lines) and servoctl must
// have sent every recorded report, no more and no fewer.
#include "run_program.h"
#include "temp_dir.h"
#include "umockdev_preload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using servoprog::testing_support::Outcome;
using Bytes = std::vector<unsigned char>;

const fs::path kRecordings = RECORDINGS_DIR;

// The folders that hold a session, by name.
std::vector<std::string> recordingNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kRecordings))
        if (fs::exists(entry.path() / "session.script")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// What the program wrote, in order, from umockdev's script lines
// ("w <ms> <data>"; '^' and the byte plus 64 for a byte below 32, "^`" for
// '^'), up to a "Q" line, where umockdev stops playing. umockdev-record joins
// writes that follow each other closely, so only the whole stream is
// comparable.
Bytes writtenInScript(const std::string& script) {
    Bytes bytes;
    for (const std::string& line : lines(script)) {
        if (line.rfind("Q", 0) == 0) break;
        if (line.rfind("w ", 0) != 0) continue;
        const std::size_t data = line.find(' ', 2);
        for (std::size_t i = data + 1; data != std::string::npos && i < line.size(); ++i) {
            unsigned char byte = static_cast<unsigned char>(line[i]);
            if (byte == '^' && i + 1 < line.size()) {
                const char next = line[++i];
                byte = next == '`' ? '^' : static_cast<unsigned char>(next - 64);
            }
            bytes.push_back(byte);
        }
    }
    return bytes;
}

struct Replayed {
    Bytes sent;       // the reports servoctl's --trace says it sent
    std::string log;  // standard error without the trace
};

// Trace lines read "[   0.025] > 04 8A 00 ..." for a report sent; a report
// that could not be sent ends in "(not sent: ...)" and reached no one.
Replayed splitTrace(const std::string& err) {
    Replayed replayed;
    for (const std::string& line : lines(err)) {
        const std::size_t close = line.find("] ");
        if (line.rfind("[", 0) != 0 || close == std::string::npos || close + 2 >= line.size()) {
            // A Write's backup is named by the time of the run: which file it
            // is cannot match a recording, only that one was kept.
            replayed.log += (line.rfind("Backup: ", 0) == 0 ? std::string("Backup: <kept>") : line) + '\n';
            continue;
        }
        if (line[close + 2] != '>' || line.find("(not sent") != std::string::npos) continue;
        std::istringstream hex(line.substr(close + 3));
        for (unsigned byte; hex >> std::hex >> byte;) replayed.sent.push_back(static_cast<unsigned char>(byte));
    }
    return replayed;
}

struct Expected {
    int exitCode = -2;
    std::string out;
    std::string log;
};

// "exit N", then "--- stdout" and the output, then "--- log" and the log.
Expected parseExpected(const std::string& text) {
    Expected expected;
    const std::string outMark = "\n--- stdout\n", logMark = "\n--- log\n";
    const std::size_t out = text.find(outMark);
    const std::size_t log = out == std::string::npos ? out : text.find(logMark, out + outMark.size() - 1);
    if (text.rfind("exit ", 0) != 0 || log == std::string::npos) return expected;
    expected.exitCode = std::atoi(text.c_str() + 5);
    expected.out = text.substr(out + outMark.size(), log + 1 - (out + outMark.size()));
    expected.log = text.substr(log + logMark.size());
    return expected;
}

// The hidraw nodes in the device description ("N: hidraw3").
std::vector<std::string> hidrawNodes(const std::string& description) {
    std::vector<std::string> nodes;
    for (const std::string& line : lines(description))
        if (line.rfind("N: hidraw", 0) == 0) nodes.push_back("/dev/" + line.substr(3));
    return nodes;
}

class Replay : public servoprog::testing_support::TempDir, public ::testing::WithParamInterface<std::string> {
protected:
    // umockdev-run starts servoctl under its preload library.
    static void SetUpTestSuite() { servoprog::testing_support::allowPreloadBeforeAsan(); }
};

TEST_P(Replay, EndsAsRecordedAfterSendingTheRecordedReports) {
    // In a copy, so a command that writes files leaves the recording alone.
    for (const auto& entry : fs::directory_iterator(kRecordings / GetParam())) fs::copy(entry.path(), dir_);

    const std::vector<std::string> command = [&] {
        std::istringstream in(readText(path("command")));
        return std::vector<std::string>{std::istream_iterator<std::string>(in), {}};
    }();
    ASSERT_FALSE(command.empty());
    ASSERT_EQ(command[0], "servoctl") << "command holds the servoctl command line that was recorded";
    const std::vector<std::string> nodes = hidrawNodes(readText(path("adapter.umockdev")));
    ASSERT_EQ(nodes.size(), 1u) << "adapter.umockdev describes one hidraw node";
    const Expected expected = parseExpected(readText(path("expected")));
    ASSERT_NE(expected.exitCode, -2) << "expected reads: exit N, --- stdout, output, --- log, log lines";

    std::vector<std::string> args{"--device", "adapter.umockdev"};
    if (fs::exists(path("adapter.ioctl"))) args.insert(args.end(), {"--ioctl", nodes[0] + "=adapter.ioctl"});
    args.insert(args.end(), {"--script", nodes[0] + "=session.script", "--", SERVOCTL, "--trace"});
    args.insert(args.end(), command.begin() + 1, command.end());
    const Outcome outcome = servoprog::testing_support::runProgram("umockdev-run", args, dir_);
    const Replayed replayed = splitTrace(outcome.err);

    EXPECT_EQ(outcome.exitCode, expected.exitCode) << outcome.err;
    EXPECT_EQ(outcome.out, expected.out);
    EXPECT_EQ(replayed.log, expected.log);
    EXPECT_EQ(replayed.sent, writtenInScript(readText(path("session.script"))))
        << "servoctl sent other reports than the recorded ones";
}

// A folder's name with what a test name may not hold made "_".
std::string testName(const ::testing::TestParamInfo<std::string>& param) {
    std::string name = param.param;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Recordings, Replay, ::testing::ValuesIn(recordingNames()), testName);

}  // namespace
