// servoprog's answers that need no display, and its one line where a
// window is asked for and there is no display to open it on.
#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using servoprog::testing_support::Outcome;
using servoprog::testing_support::runProgram;

// Help requests print this on stdout and exit 0. An unknown option or an empty --emulate= file
// name prints it on stderr after its own message and exits 2.
const std::string kUsage =
    "usage: servoprog [--emulate[=FILE]]\n"
    "  --emulate        use a virtual adapter with a virtual servo\n"
    "  --emulate=FILE   the same, keeping the virtual servo's state in FILE\n";
// Asking for a window with no display, with or without --emulate, ends with exit code 1, this one
// line on stderr and nothing on stdout.
const std::string kNoDisplay =
    "servoprog: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)\n";

class WithoutDisplay : public testing::Test {
protected:
    // Unsets both display variables and any forced Qt platform, so the spawned program can reach
    // neither a display nor a platform such as offscreen.
    void SetUp() override {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
    }
};

TEST_F(WithoutDisplay, AnswersOrSaysWhyThereIsNoWindow) {
    // Exit codes split three ways: 0 for an answer, 2 for a bad command line, 1 for a missing
    // display. "--emulate --help" shows help taking precedence over emulation.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string out, err;
    } cases[] = {
        {{"--help"}, 0, kUsage, ""},
        {{"-h"}, 0, kUsage, ""},
        {{"--emulate", "--help"}, 0, kUsage, ""},
        {{"--version"}, 0, "servoprog " SERVOPROG_VERSION "\n", ""},
        {{"--bogus"}, 2, "", "servoprog: unknown option --bogus\n" + kUsage},
        {{"--emulate="}, 2, "", "servoprog: --emulate= needs a file name\n" + kUsage},
        {{}, 1, "", kNoDisplay},
        {{"--emulate"}, 1, "", kNoDisplay},
    };
    // Each case starts the built program afresh. The printed argument list heads each failure
    // message, so a failing case can be told apart from the others.
    for (const auto& c : cases) {
        const Outcome outcome = runProgram(SERVOPROG_PATH, c.args);
        const std::string command = testing::PrintToString(c.args);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << command << "\n" << outcome.err;
        EXPECT_EQ(outcome.out, c.out) << command;
        EXPECT_EQ(outcome.err, c.err) << command;
    }
}

}  // namespace
