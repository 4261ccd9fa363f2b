// servoctl's Write in the process itself, where a signal can be made to come
// at one exact report.
#include "cli/safe_write.h"

#include "device/reports.h"
#include "emulator/emulator.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace servoctl {
namespace {

using namespace servoprog;
using SafeWriteTest = testing_support::TempDir;

// For the child's signal handler, which may only read plain values.
volatile std::sig_atomic_t writeChunks = 0;
int reportFd = -1;

extern "C" void reportChunksAndEnd(int) {
    const char chunks = static_cast<char>(writeChunks);
    if (::write(reportFd, &chunks, 1) != 1) ::_exit(3);
    ::_exit(0);
}

// The image goes to the servo in two chunks (59 and 36 bytes). Ctrl-C or
// SIGTERM as the first one is sent must not leave the servo with it alone:
// the signal takes effect once the second has gone too.
TEST_F(SafeWriteTest, ASignalDuringTheWriteWaitsForItsLastChunk) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            reportFd = fds[1];
            ::setenv("XDG_DATA_HOME", path("data").c_str(), 1);
            std::signal(signal, reportChunksAndEnd);
            GlobalOptions global;
            global.emulate = "";
            std::ostringstream log;
            DeviceSession session(global, log);
            session.connect();
            const ReadResult read = session.programmer().read();
            if (read.outcome != ReadOutcome::Done) ::_exit(4);
            session.emulator()->servo().setOnCommand([signal](const Report& command) {
                if (command[CommandReport::kCommand] != CMD_WRITE_MEMORY) return;
                writeChunks = writeChunks + 1;
                if (writeChunks == 1) ::raise(signal);
            });
            safeWrite(session, read.servo, {"", {"angle=77"}, false});
            ::_exit(5);  // not reached: the signal ends the process after the Write
        }
        ::close(fds[1]);
        char chunks = 0;
        const bool reported = ::read(fds[0], &chunks, 1) == 1;
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        ASSERT_TRUE(reported);
        EXPECT_EQ(chunks, 2) << "chunks the servo had when the signal took effect";
    }
}

}  // namespace
}  // namespace servoctl
