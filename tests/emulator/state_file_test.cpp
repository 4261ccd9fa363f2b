// The virtual servo's state file: separate runs see one servo, bad files are
// refused with the file's name, a file is written once per command that
// changed something and never otherwise, two emulators on one file keep each
// other's changes (a change holds the lock alone, a Write cut short saves only
// what it sent), and a file that may not be written is never written.
#include "emulator/emulator.h"
#include "link/transport.h"
#include "boot_session.h"
#include "file_size_limit.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace servoprog {
namespace {

namespace fs = std::filesystem;
using testing_support::BootSession;
using Bytes = std::vector<std::uint8_t>;
using Memory = std::array<std::uint8_t, kImageSize>;

// A memory command report: address bytes 2-3, length byte 4, data from 5.
Report MemoryCommand(std::uint8_t command, unsigned address, const Bytes& data, std::uint8_t length = 0) {
    Report report{};
    report[0] = kCommandReportId;
    report[1] = command;
    report[2] = static_cast<std::uint8_t>(address >> 8);
    report[3] = static_cast<std::uint8_t>(address);
    report[4] = length != 0 ? length : static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), report.begin() + 5);
    return report;
}

Memory Filled(std::uint8_t value) {
    Memory memory;
    memory.fill(value);
    return memory;
}

// What tells one version of a file from another.
struct FileVersion {
    ino_t inode = 0;
    timespec modified{};
    mode_t mode = 0;
    std::string text;
    bool operator==(const FileVersion& other) const {
        return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec && mode == other.mode && text == other.text;
    }
    friend std::ostream& operator<<(std::ostream& out, const FileVersion& v) {
        return out << "inode " << v.inode << ", modified " << v.modified.tv_sec << "." << v.modified.tv_nsec
                   << ", mode " << std::oct << v.mode << std::dec << ", " << v.text.size() << " bytes";
    }
};

class StateFileTest : public testing_support::TempDir {
protected:
    void SetUp() override {
        TempDir::SetUp();
        file = path("servo.json").string();
    }

    void writeFile(const std::string& text) { std::ofstream(file) << text; }

    FileVersion version() const {
        struct stat status {};
        EXPECT_EQ(::stat(file.c_str(), &status), 0);
        return {status.st_ino, status.st_mtim, status.st_mode & 07777, readText(file)};
    }

    nlohmann::json onDisk() const { return nlohmann::json::parse(readText(file)); }

    static std::optional<Report> exchange(Emulator& emulator, const Report& command) {
        if (!emulator.adapter().writeReport(command)) return std::nullopt;
        Report reply;
        if (!emulator.adapter().readReport(reply, std::chrono::milliseconds(100))) return std::nullopt;
        return reply;
    }
    // Writes or reads the whole memory the way Read and Write do.
    bool writeMemory(Emulator& emulator, const Memory& memory) {
        LinkState state;
        state.ClaimedDevice = emulator.adapterDevice();
        Transport transport(state, clock);
        return transport.WriteServoMemory(CMD_WRITE_MEMORY, 0, memory.data(), kImageSize);
    }
    std::optional<Memory> readMemory(Emulator& emulator) {
        LinkState state;
        state.ClaimedDevice = emulator.adapterDevice();
        Transport transport(state, clock);
        Memory memory;
        if (!transport.ReadServoMemory(CMD_READ_MEMORY, 0, memory.data(), kImageSize)) return std::nullopt;
        return memory;
    }
    static BootSession boot(Emulator& emulator) {
        return BootSession([&emulator](const Report& command) { return exchange(emulator, command); });
    }

    std::string file;
    ManualClock clock;
};

TEST_F(StateFileTest, ChangesPersistAcrossRunsAndOtherKeysSurvive) {
    writeFile(R"({"notes": ["kept"], "bootloader": {"version": "205"}})");
    {
        Emulator first(clock, file);
        LinkState state;
        state.ClaimedDevice = first.adapterDevice();
        Transport transport(state, clock);
        const std::uint8_t bytes[] = {9, 8, 7};
        ASSERT_TRUE(transport.WriteServoMemory(CMD_WRITE_MEMORY, 60, bytes, 3));
    }
    Emulator second(clock, file);
    EXPECT_EQ(second.servo().state().memory[60], 9);
    EXPECT_EQ(second.servo().state().memory[62], 7);
    EXPECT_EQ(second.bootloader().state().version, "205");
    EXPECT_EQ(onDisk()["notes"], nlohmann::json::array({"kept"}));
    EXPECT_EQ(entries(), (std::vector<std::string>{"servo.json", "servo.json.lock"})) << "no temporary file left";
}

TEST_F(StateFileTest, AMissingFileIsCreatedWithTheDefaults) {
    { Emulator emulator(clock, file); }
    const nlohmann::json document = onDisk();
    EXPECT_EQ(document["servo"]["present"], true);
    EXPECT_EQ(document["bootloader"]["version"], "103");
    EXPECT_EQ(Emulator(clock, file).servo().state().memory, VirtualServoState::defaultMemory());
}

TEST_F(StateFileTest, MissingKeysTakeDefaults) {
    writeFile(R"({"servo": {"present": false, "identity": "04010203"}})");
    Emulator emulator(clock, file);
    EXPECT_FALSE(emulator.servo().state().servoPresent);
    EXPECT_EQ(emulator.servo().state().identity[0], 4);
    EXPECT_EQ(emulator.servo().state().memory, VirtualServoState::defaultMemory());
    EXPECT_EQ(emulator.adapter().productName(), VirtualServoState{}.productName);
}

// Taking a missing "present" for false would leave every file written
// before the key existed with no servo on its adapter.
TEST_F(StateFileTest, AMissingPresentKeyMeansAServoIsThere) {
    writeFile(R"({"servo": {"identity": "03010A03"}, "adapter": {}})");
    {
        Emulator emulator(clock, file);
        const auto identity = exchange(emulator, MemoryCommand(CMD_IDENTIFY, 0, {}, 4));
        ASSERT_TRUE(identity);
        EXPECT_EQ((*identity)[1], 1) << "the servo answers";
        ASSERT_TRUE(writeMemory(emulator, Filled(0x11)));
    }
    EXPECT_EQ(onDisk()["servo"]["present"], true) << "a Write keeps the servo present";
}

TEST_F(StateFileTest, BadFilesAreRefusedNamingFileAndKey) {
    // Copied whole, a document nested this deep would overflow the stack.
    const std::string deep = R"({"note": )" + std::string(200000, '[') + std::string(200000, ']') + "}";
    const std::pair<const char*, const char*> cases[] = {
        {"{ not json", "not a valid state file"},
        {deep.c_str(), "not a valid state file (nested deeper than"},
        {R"({"servo": {"present": true}, "note": 1e400})", "not a valid state file"},
        {"[]", "must be an object"},
        {R"({"servo": {"memory": "00"}})", "servo.memory"},
        {R"({"servo": {"identity": "0301ZZ03"}})", "servo.identity"},
        {R"({"servo": {"present": 1}})", "servo.present"},
        {R"({"adapter": {"product": 5}})", "adapter.product"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(std::string(text).substr(0, 60));
        writeFile(text);
        try {
            Emulator emulator(clock, file);
            ADD_FAILURE() << "accepted";
        } catch (const StateFileError& e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
    }
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    EXPECT_THROW(Emulator(clock, file), StateFileError) << "a FIFO is refused, not read until a writer comes";
}

// The identity query, a Read's chunks and a bootloader greeting change
// nothing, so they write nothing, create nothing beside the file and leave its
// mode alone.
TEST_F(StateFileTest, CommandsThatChangeNothingWriteNothing) {
    writeFile(R"({"servo": {"present": true}})");
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    const FileVersion before = version();
    {
        Emulator emulator(clock, file);
        EXPECT_TRUE(exchange(emulator, MemoryCommand(CMD_IDENTIFY, 0, {}, 4)));
        EXPECT_EQ(readMemory(emulator), VirtualServoState::defaultMemory());
        EXPECT_TRUE(exchange(emulator, BootSession::Command(CMD_BOOT_HELLO, {1, 2, 3, 4})));
        BootSession session = boot(emulator);
        EXPECT_TRUE(session.exit());
        EXPECT_TRUE(writeMemory(emulator, VirtualServoState::defaultMemory())) << "the same bytes again";
        emulator.flush();
    }
    EXPECT_EQ(version(), before);
    EXPECT_EQ(entries(), std::vector<std::string>{"servo.json"});
}

// Each step is one exchange; `saved` says whether the file is replaced by it.
TEST_F(StateFileTest, SavedOncePerWriteAndAtTheEraseAndExitOfAnUpdate) {
    {
        Emulator creator(clock, file);
        boot(creator).send(BootSession::Record(0x300, {0x99}));  // there is something to erase
    }
    Emulator emulator(clock, file);
    std::optional<BootSession> session;
    const Bytes first(59, 0x21), rest(36, 0x22);
    const struct {
        const char* what;
        std::function<void()> step;
        bool saved;
    } steps[] = {
        {"a Write's first chunk", [&] { exchange(emulator, MemoryCommand(CMD_WRITE_MEMORY, 0, first)); }, false},
        {"its last chunk", [&] { exchange(emulator, MemoryCommand(CMD_WRITE_MEMORY, 59, rest)); }, true},
        {"a read", [&] { exchange(emulator, MemoryCommand(CMD_READ_MEMORY, 0, {}, 59)); }, false},
        {"a write that stops short", [&] { exchange(emulator, MemoryCommand(CMD_WRITE_MEMORY, 10, {5})); }, false},
        {"the next command saves it", [&] { exchange(emulator, MemoryCommand(CMD_IDENTIFY, 0, {}, 4)); }, true},
        {"the pad exchange", [&] { session.emplace(boot(emulator)); }, false},
        {"an erase", [&] { session->send(BootSession::Erase()); }, true},
        {"a record", [&] { session->send(BootSession::Record(0x100, {1, 2, 3})); }, false},
        {"another record", [&] { session->send(BootSession::Record(0x103, {4})); }, false},
        {"the exit", [&] { session->exit(); }, true},
    };
    for (const auto& s : steps) {
        const FileVersion before = version();
        s.step();
        EXPECT_EQ(!(version() == before), s.saved) << s.what;
    }
    Emulator again(clock, file);
    Memory expected;
    std::copy(first.begin(), first.end(), expected.begin());
    std::copy(rest.begin(), rest.end(), expected.begin() + 59);
    expected[10] = 5;
    EXPECT_EQ(again.servo().state().memory, expected);
    EXPECT_EQ(again.bootloader().state().flash, (std::map<std::uint16_t, std::uint8_t>{
                                                    {0x100, 1}, {0x101, 2}, {0x102, 3}, {0x103, 4}}));
}

// Two emulators on one file stand for two processes: Writes made while an
// update runs survive the update's saves, and the update's flash survives the
// Writes'. The second Write comes between the update's last record and its
// exit, whose save therefore starts from a document it has not seen yet.
TEST_F(StateFileTest, TwoUsersOfOneFileKeepEachOthersChanges) {
    { Emulator creator(clock, file); }
    Emulator updating(clock, file);
    Emulator writing(clock, file);
    BootSession session = boot(updating);
    session.send(BootSession::Erase());
    session.send(BootSession::Record(0x200, {0xAA}));
    ASSERT_TRUE(writeMemory(writing, Filled(0x5A)));
    session.send(BootSession::Record(0x201, {0xBB}));
    EXPECT_EQ(updating.servo().state().memory, Filled(0x5A)) << "the updating side took up the Write";
    ASSERT_TRUE(writeMemory(writing, Filled(0x5B)));
    session.exit();
    EXPECT_EQ(updating.servo().state().memory, Filled(0x5B));
    EXPECT_TRUE(exchange(writing, MemoryCommand(CMD_IDENTIFY, 0, {}, 4)));
    EXPECT_EQ(writing.bootloader().state().flash, (std::map<std::uint16_t, std::uint8_t>{{0x200, 0xAA}, {0x201, 0xBB}}))
        << "the writing side took up the update before its next command";

    Emulator after(clock, file);
    EXPECT_EQ(after.servo().state().memory, Filled(0x5B));
    EXPECT_EQ(after.bootloader().state().flash, (std::map<std::uint16_t, std::uint8_t>{{0x200, 0xAA}, {0x201, 0xBB}}));
}

// A Write whose second chunk never reaches the servo leaves its first chunk
// pending; saved at the next command, it must carry those bytes only, not
// the rest of what this process holds over what another process wrote there
// in between.
TEST_F(StateFileTest, AWriteCutShortSavesOnlyTheChunkItSent) {
    { Emulator creator(clock, file); }
    Emulator cut(clock, file);
    Emulator other(clock, file);
    cut.adapter().injectFault(cut.adapter().exchanges() + 1, Fault::WriteFails);
    ASSERT_FALSE(writeMemory(cut, Filled(0x11)));
    ASSERT_EQ(cut.servo().state().memory[0], 0x11) << "the first chunk arrived";

    // Another process writes the bytes the cut Write never reached.
    constexpr unsigned kFirstChunk = CommandReport::kMaxChunk;
    const Bytes tail(kImageSize - kFirstChunk, 0x5B);
    LinkState state;
    state.ClaimedDevice = other.adapterDevice();
    ASSERT_TRUE(Transport(state, clock).WriteServoMemory(CMD_WRITE_MEMORY, kFirstChunk, tail.data(),
                                                         static_cast<std::uint16_t>(tail.size())));

    EXPECT_TRUE(exchange(cut, MemoryCommand(CMD_IDENTIFY, 0, {}, 4)));  // saves the pending chunk
    Memory expected = Filled(0x11);
    std::fill(expected.begin() + kFirstChunk, expected.end(), 0x5B);
    EXPECT_EQ(Emulator(clock, file).servo().state().memory, expected);
    EXPECT_EQ(cut.servo().state().memory, expected) << "the cut side took up the other Write";
}

// Whether anyone else could take the lock now, in `mode`, without waiting.
// flock() locks belong to the open file description, so a second open here
// competes for the lock exactly as another process would.
bool lockIsFree(const std::string& lockName, int mode) {
    const int fd = ::open(lockName.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << lockName;
    const bool taken = ::flock(fd, mode | LOCK_NB) == 0;
    EXPECT_TRUE(taken || errno == EWOULDBLOCK) << std::strerror(errno);
    ::close(fd);
    return taken;
}

// While one process makes its change, no other may hold the lock, not even
// to read: two read-modify-writes at once would lose one of them.
TEST_F(StateFileTest, AChangeHoldsTheLockAlone) {
    const std::string lockName = file + ".lock";
    StateFile stateFile(file);
    stateFile.update([](nlohmann::json& document) { document["made"] = true; });  // makes the lock file
    ASSERT_TRUE(lockIsFree(lockName, LOCK_EX));

    struct Seen {
        bool shared;
        bool exclusive;
    };
    std::vector<Seen> duringChange;
    stateFile.update([&](nlohmann::json& document) {
        duringChange.push_back({lockIsFree(lockName, LOCK_SH), lockIsFree(lockName, LOCK_EX)});
        document["count"] = document.value("count", 0) + 1;
    });
    // The change is tried once without the lock, then made under it.
    ASSERT_EQ(duringChange.size(), 2u);
    EXPECT_FALSE(duringChange.back().shared) << "another process could read-lock it meanwhile";
    EXPECT_FALSE(duringChange.back().exclusive);
    EXPECT_TRUE(lockIsFree(lockName, LOCK_SH)) << "released once the change is written";
    EXPECT_EQ(onDisk()["count"], 1);
}

// A file that may not be written serves reads; a change is refused naming the
// file, undone in the emulator too, and the file is left exactly as it was.
TEST_F(StateFileTest, AFileThatCannotBeWrittenIsUsedButNeverChanged) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> prepare;
        rlim_t sizeLimit;  // 0: none; else a full disk after that many bytes
        const char* message;
    } cases[] = {
        {"read-only file", [](const std::string& name) { ASSERT_EQ(::chmod(name.c_str(), 0444), 0); }, 0,
         "it is read-only"},
        {"lock file in the way", [](const std::string& name) { fs::create_directory(name + ".lock"); }, 0,
         "Cannot lock file"},
        {"full disk", [](const std::string&) {}, 100, "Cannot write file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        {
            Emulator creator(clock, file);
            BootSession session = boot(creator);
            session.send(BootSession::Erase());
            session.send(BootSession::Record(0x10, {0x42}));
            session.exit();
        }
        fs::remove(file + ".lock");
        c.prepare(file);
        const FileVersion before = version();

        Emulator emulator(clock, file);
        std::optional<testing_support::FileSizeLimit> fullDisk;
        if (c.sizeLimit != 0) fullDisk.emplace(c.sizeLimit);
        EXPECT_EQ(readMemory(emulator), VirtualServoState::defaultMemory());
        try {
            writeMemory(emulator, Filled(0x33));
            ADD_FAILURE() << "the Write was taken";
        } catch (const StateFileError& e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(readMemory(emulator), VirtualServoState::defaultMemory()) << "the Write is undone";

        BootSession session = boot(emulator);
        EXPECT_THROW(session.send(BootSession::Erase()), StateFileError);
        EXPECT_EQ(emulator.bootloader().state().flash, (std::map<std::uint16_t, std::uint8_t>{{0x10, 0x42}}));
        fullDisk.reset();
        EXPECT_EQ(version(), before);
        for (const std::string& name : entries())
            EXPECT_TRUE(name == "servo.json" || name == "servo.json.lock") << name << " left beside it";
    }
}

// Through a link the file it names is replaced, with its mode, and the link
// stays; every name of one file shares one lock, beside the file.
TEST_F(StateFileTest, ALinkIsFollowedAndTheFileKeepsItsMode) {
    for (const mode_t mode : {0644, 0640, 0600}) {
        SCOPED_TRACE(mode);
        fs::remove_all(dir_);
        fs::create_directories(path("data"));
        const std::string target = path("data/servo.json").string();
        std::ofstream(target) << R"({"servo": {}})";
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        fs::create_symlink("data/servo.json", file);
        {
            Emulator emulator(clock, file);
            ASSERT_TRUE(writeMemory(emulator, Filled(0x44)));
        }
        EXPECT_TRUE(fs::is_symlink(file));
        EXPECT_EQ(fs::read_symlink(file), "data/servo.json");
        EXPECT_EQ(Emulator(clock, target).servo().state().memory, Filled(0x44));
        struct stat status {};
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_EQ(entries(), (std::vector<std::string>{"data", "servo.json"}));
        EXPECT_TRUE(fs::exists(target + ".lock"));
    }
}

}  // namespace
}  // namespace servoprog
