// Replacing a file: whole or not at all, rights kept, links followed, and no
// temporary file left behind by a failure or a signal.
#include "base/safe_file.h"

#include "error_message.h"
#include "failing_file_sync.h"
#include "file_size_limit.h"
#include "temp_dir.h"

#include <csignal>
#include <cstdlib>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace servoprog {
namespace {

using SafeFileTest = testing_support::TempDir;

std::string messageOf(const std::function<void()>& action) { return testing_support::messageOf<FileError>(action); }

mode_t modeOf(const std::filesystem::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return info.st_mode & 07777;
}

TEST_F(SafeFileTest, ReplacesTheWholeFileAndKeepsItsRights) {
    writeBytes(path("out"), {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(::chmod(path("out").c_str(), 0640), 0);
    writeFileSafely(path("out"), "new");
    EXPECT_EQ(readText(path("out")), "new");
    EXPECT_EQ(modeOf(path("out")), 0640u);
    EXPECT_EQ(entries(), std::vector<std::string>{"out"});

    // A new file gets what any new file gets under the umask, not the
    // temporary file's private 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    writeFileSafely(path("fresh"), "");
    EXPECT_EQ(modeOf(path("fresh")), 0666u & ~mask);
}

// Root replacing a user's file (servoctl run with sudo) leaves it the
// user's: taken over by root, its owner could no longer write it.
TEST_F(SafeFileTest, ReplacedByRootTheFileKeepsItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
    // Two different ids, so owner and group cannot pass for each other.
    constexpr uid_t kOwner = 1;
    constexpr gid_t kGroup = 2;
    writeBytes(path("out"), {1});
    ASSERT_EQ(::chown(path("out").c_str(), kOwner, kGroup), 0);
    writeFileSafely(path("out"), "new");
    struct stat info {};
    ASSERT_EQ(::stat(path("out").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOwner);
    EXPECT_EQ(info.st_gid, kGroup);
    EXPECT_EQ(readText(path("out")), "new");
    // A new file is the writer's own.
    writeFileSafely(path("fresh"), "");
    ASSERT_EQ(::stat(path("fresh").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
}

TEST_F(SafeFileTest, ALinkIsFollowedAndStaysALink) {
    std::filesystem::create_directory(path("real"));
    writeBytes(path("real/state.json"), {'o', 'l', 'd'});
    std::filesystem::create_symlink("real/state.json", path("link.json"));
    writeFileSafely(path("link.json"), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.json")));
    EXPECT_EQ(readText(path("real/state.json")), "new");
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.json", "real"}));

    // A link to a file not made yet, through a second link: the file is made
    // where the chain leads, and both links stay.
    std::filesystem::create_symlink("real/next.json", path("step.json"));
    std::filesystem::create_symlink(path("step.json"), path("new-link.json"));
    writeFileSafely(path("new-link.json"), "first");
    EXPECT_TRUE(std::filesystem::is_symlink(path("new-link.json")));
    EXPECT_TRUE(std::filesystem::is_symlink(path("step.json")));
    EXPECT_EQ(readText(path("real/next.json")), "first");
}

// A FIFO stands in for every node that is not a regular file (a device such
// as /dev/null, a socket): replacing one with a plain file would break what
// relies on it, so it is refused as a folder is, directly or through a link.
TEST_F(SafeFileTest, WhatCannotBeCreatedIsNamed) {
    std::filesystem::create_directory(path("folder"));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("fifo", path("link-to-fifo"));
    for (const auto& target : {path("folder"), path("missing/out"), path("fifo"), path("link-to-fifo")}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(messageOf([&] {
                      SafeFile file(target);
                      file.write("new");
                      file.commit();
                  }),
                  "Cannot create file " + target.string());
    }
    EXPECT_TRUE(std::filesystem::is_fifo(path("fifo")));
    EXPECT_EQ(entries(), (std::vector<std::string>{"fifo", "folder", "link-to-fifo"}));
}

// A name that is taken stays as it was, whatever stands under it; a free
// one gets the whole file.
TEST_F(SafeFileTest, CommitNewNeverReplaces) {
    writeBytes(path("file"), {1, 2});
    std::filesystem::create_symlink("missing", path("dangling"));
    std::filesystem::create_symlink("file", path("link"));
    for (const char* taken : {"file", "dangling", "link"}) {
        SCOPED_TRACE(taken);
        SafeFile file(path(taken));
        file.write("new");
        EXPECT_FALSE(file.commitNew());
    }
    EXPECT_EQ(readBytes(path("file")), (std::vector<unsigned char>{1, 2}));
    EXPECT_FALSE(std::filesystem::exists(path("missing")));

    SafeFile fresh(path("fresh"));
    fresh.write("new");
    EXPECT_TRUE(fresh.commitNew());
    EXPECT_EQ(readText(path("fresh")), "new");
    EXPECT_EQ(entries(), (std::vector<std::string>{"dangling", "file", "fresh", "link"}));
}

// Two writers racing for one name: the second finds it taken at commit time,
// though it was free when both began.
TEST_F(SafeFileTest, CommitNewLosesARaceWithoutHarm) {
    SafeFile first(path("out")), second(path("out"));
    first.write("first");
    second.write("second");
    EXPECT_TRUE(first.commitNew());
    EXPECT_FALSE(second.commitNew());
    EXPECT_EQ(readText(path("out")), "first");
    EXPECT_EQ(entries(), std::vector<std::string>{"out"});
}

// Every way a replacement can fail before its rename leaves the old file
// whole and no temporary file beside it.
TEST_F(SafeFileTest, AFailureKeepsTheOldFile) {
    const std::vector<unsigned char> old{9, 8, 7};
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> replace;
        const char* reason;  // the end of the message, empty when nothing is thrown
    };
    const Case cases[] = {
        {"abandoned before commit", [](const auto& target) { SafeFile file(target); file.write("half"); }, ""},
        {"flush to disk fails",
         [](const auto& target) {
             testing_support::FailingFileSync failing;
             SafeFile file(target);
             file.write("all of it");
             file.commit();
         },
         ": Input/output error"},
        {"the disk fills up",
         [](const auto& target) {
             testing_support::FileSizeLimit limit(4);
             SafeFile file(target);
             file.write("more than four bytes");
         },
         ": File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(path("out"), old);
        const std::string message = messageOf([&] { c.replace(path("out")); });
        if (*c.reason)
            EXPECT_EQ(message, "Cannot write file " + path("out").string() + c.reason);
        else
            EXPECT_EQ(message, "(no error)");
        EXPECT_EQ(readBytes(path("out")), old);
        EXPECT_EQ(entries(), std::vector<std::string>{"out"});
    }
}

// Runs `work` in a child process, which `signal` must end; "out" must then
// be as it was, with nothing beside it.
void expectEndedBySignalLeavingOnlyOut(SafeFileTest& test, int signal,
                                       const std::function<void(const std::filesystem::path&)>& work) {
    test.writeBytes(test.path("out"), {1});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        work(test.path("out"));
        ::_exit(0);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(test.readBytes(test.path("out")), std::vector<unsigned char>{1});
    EXPECT_EQ(test.entries(), std::vector<std::string>{"out"});
}

TEST_F(SafeFileTest, ASignalMidWriteRemovesTheTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        expectEndedBySignalLeavingOnlyOut(*this, signal, [signal](const std::filesystem::path& out) {
            SafeFile file(out);
            file.write("part of a file");
            ::raise(signal);
        });
    }
}

// The handler knows the temporary files through a fixed number of slots; a
// file that is done with must give its slot back, or a long-lived process
// (the window, a batch) would run out of them and leave files behind.
TEST_F(SafeFileTest, ASignalAfterManyFilesStillRemovesTheTemporaryFile) {
    expectEndedBySignalLeavingOnlyOut(*this, SIGINT, [](const std::filesystem::path& out) {
        constexpr int kMoreThanTheSlots = 200;
        for (int i = 0; i < kMoreThanTheSlots; ++i) {
            SafeFile abandoned(out);
            abandoned.write("never committed");
        }
        const std::filesystem::path other = out.parent_path() / "other";
        for (int i = 0; i < kMoreThanTheSlots; ++i) writeFileSafely(other, "committed");
        std::filesystem::remove(other);
        SafeFile file(out);
        file.write("part of a file");
        ::raise(SIGINT);
    });
}

// A signal that arrives while the temporary file is being made is delivered
// the moment that call returns, before the file could be known to the
// handler; it must still not outlive the process.
TEST_F(SafeFileTest, ASignalAsTheTemporaryFileIsMadeRemovesIt) {
    expectEndedBySignalLeavingOnlyOut(*this, SIGTERM, [](const std::filesystem::path& out) {
        setFileCreateForTesting([](char* pattern, int flags) {
            const int fd = ::mkostemp(pattern, flags);
            ::raise(SIGTERM);
            return fd;
        });
        SafeFile file(out);
    });
}

}  // namespace
}  // namespace servoprog
