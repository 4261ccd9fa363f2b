// Starts a program as a process of its own, without a shell, the way a user's
// command line would, and keeps what it printed for the test to check.
#pragma once

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace servoprog::testing_support {

struct Outcome {
    int exitCode = -1;  // -1 when the program did not exit by itself (a signal ended it)
    std::string out;    // its standard output
    std::string err;    // its standard error
};

namespace detail {

inline std::string readFromStart(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    return text;
}

}  // namespace detail

// Runs `program` (found on PATH unless it names a path) with each of `args`
// handed over as one argument exactly as written, in `workDir` when one is
// given, reading /dev/null. 127 is the exit code when it cannot be started,
// as a shell would say. The output goes to unnamed files rather than pipes so a
// talkative program never blocks on a full pipe while we wait for it.
inline Outcome runProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& workDir = {}) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::string dir = workDir.string();
    const std::string cannotStart = "cannot start " + program + (dir.empty() ? "" : " in " + dir) + "\n";

    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int outFd = out != nullptr ? ::fileno(out) : -1;
    const int errFd = err != nullptr ? ::fileno(err) : -1;
    Outcome outcome;
    const pid_t pid = outFd >= 0 && errFd >= 0 ? ::fork() : -1;
    if (pid == 0) {
        // Between fork and exec only calls that are safe in a forked child.
        const int input = ::open("/dev/null", O_RDONLY);
        if (input >= 0 && ::dup2(input, 0) == 0 && ::dup2(outFd, 1) == 1 && ::dup2(errFd, 2) == 2 &&
            (dir.empty() || ::chdir(dir.c_str()) == 0)) {
            ::execvp(argv[0], argv.data());
        }
        (void)!::write(2, cannotStart.data(), cannotStart.size());
        ::_exit(127);
    }
    if (pid < 0) {
        outcome.err = "no process or no temporary file for " + program + "\n";
    } else {
        int status = 0;
        pid_t waited;
        while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (waited == pid && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
        outcome.out = detail::readFromStart(out);
        outcome.err = detail::readFromStart(err);
    }
    if (out != nullptr) std::fclose(out);
    if (err != nullptr) std::fclose(err);
    return outcome;
}

}  // namespace servoprog::testing_support
