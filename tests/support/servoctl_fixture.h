// servoctl run as a process of its own, the way a user runs it, in a fresh
// folder per test. SERVOCTL_PATH names the program.
#pragma once

#include "run_program.h"
#include "temp_dir.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace servoprog::testing_support {

class ServoctlTest : public TempDir {
public:
    // Each test's backups in its own folder, so a listing sees only them.
    void SetUp() override {
        TempDir::SetUp();
        ::setenv("XDG_DATA_HOME", path("data").c_str(), 1);
    }

protected:
    using Args = std::vector<std::string>;

    // servoctl with `args`, run in the test's folder.
    Outcome servoctl(const Args& args) const { return runProgram(SERVOCTL_PATH, args, dir_); }
    // The same on the virtual servo, whose state lives in stateFile().
    Outcome emulated(Args args) const {
        args.insert(args.begin(), "--emulate=" + stateFile());
        return servoctl(args);
    }
    // Another program (objcopy, openssl), run in the test's folder.
    Outcome run(const std::string& program, const Args& args) const { return runProgram(program, args, dir_); }

    std::string stateFile() const { return path("servo.json").string(); }
};

}  // namespace servoprog::testing_support
