// recording-adapter [--record DIR] [STATE.json] -- COMMAND [ARG...]
//
// Runs COMMAND with an adapter on /dev/hidraw0 that the virtual servo
// answers, the way umockdev-run runs a program in a test bed. STATE.json is a
// virtual servo state file (the format of --emulate=FILE); it is only read.
// With --record, what went over the node is kept in DIR as umockdev-record
// keeps it from a real adapter: the reads and writes in session.script, the
// node's ioctls in adapter.ioctl. Exits with COMMAND's exit code.
#include "adapter_bed.h"
#include "umockdev_preload.h"

#include "emulator/state_file.h"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

namespace {

using namespace servoprog;
using testing_support::AdapterBed;

// umockdev's script lines: "r" for what the program read, "w" for what it
// wrote, the milliseconds since the previous line, then the bytes with those
// below 32 written as '^' and the byte plus 64, and '^' itself as "^`".
class ScriptRecorder {
public:
    explicit ScriptRecorder(const std::string& file) : out_(file, std::ios::binary) {
        if (!out_) throw std::runtime_error("cannot create " + file);
    }

    void exchange(const Report& command, const std::uint8_t* reply, std::size_t length) {
        line('w', command.data(), command.size());
        if (length > 0) line('r', reply, length);
    }

private:
    void line(char op, const std::uint8_t* bytes, std::size_t length) {
        const auto now = std::chrono::steady_clock::now();
        out_ << op << ' ' << std::chrono::duration_cast<std::chrono::milliseconds>(now - last_).count() << ' ';
        last_ = now;
        for (std::size_t i = 0; i < length; ++i) {
            if (bytes[i] < 32) {
                out_ << '^' << static_cast<char>(bytes[i] + 64);
            } else if (bytes[i] == '^') {
                out_ << "^`";
            } else {
                out_ << static_cast<char>(bytes[i]);
            }
        }
        out_ << '\n';
        out_.flush();
    }

    std::ofstream out_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// umockdev's ioctl record of the node: the one ioctl hidapi makes when it
// opens a hidraw node, with its result and its int argument's bytes in hex.
void writeIoctlRecord(const std::string& file) {
    std::ofstream out(file, std::ios::binary);
    char size[9];
    const unsigned value = AdapterBed::kReportDescriptorSize;
    std::snprintf(size, sizeof size, "%02X%02X%02X%02X", value & 0xFF, value >> 8 & 0xFF, value >> 16 & 0xFF,
                  value >> 24);
    out << "@DEV " << testing_support::kAdapterNode << "\nHIDIOCGRDESCSIZE 0 " << size << '\n';
    if (!out.flush()) throw std::runtime_error("cannot write " + file);
}

int run(char** command) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(command[0], command);
        std::cerr << "recording-adapter: cannot start " << command[0] << '\n';
        ::_exit(127);
    }
    if (child < 0) return 127;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
    int at = 1;
    std::string recordDir, stateFile;
    if (at + 1 < argc && std::string(argv[at]) == "--record") {
        recordDir = argv[at + 1];
        at += 2;
    }
    if (at < argc && std::string(argv[at]) != "--") stateFile = argv[at++];
    if (at + 1 >= argc || std::string(argv[at]) != "--") {
        std::cerr << "usage: recording-adapter [--record DIR] [STATE.json] -- COMMAND [ARG...]\n";
        return 2;
    }
    // COMMAND runs under the preload, as umockdev-run starts its programs; set
    // before the bed's threads start, which read the environment.
    testing_support::addUmockdevPreload();
    try {
        const VirtualServoState state =
            stateFile.empty() ? VirtualServoState{} : stateFromJson(readStateFile(stateFile), stateFile);
        AdapterBed bed(testing_support::adapterTree(state.productName, "servoprog"), state);
        std::unique_ptr<ScriptRecorder> script;
        if (!recordDir.empty()) {
            script = std::make_unique<ScriptRecorder>(recordDir + "/session.script");
            bed.setOnExchange([&script](const Report& command, const std::uint8_t* reply, std::size_t length) {
                script->exchange(command, reply, length);
            });
        }
        const int code = run(argv + at + 1);
        bed.setOnExchange(nullptr);
        if (!recordDir.empty()) writeIoctlRecord(recordDir + "/adapter.ioctl");
        return code;
    } catch (const std::exception& e) {
        std::cerr << "recording-adapter: " << e.what() << '\n';
        return 2;
    }
}
