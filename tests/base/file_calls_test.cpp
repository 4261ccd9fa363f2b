// The safe writer's platform calls keep one contract on Linux and in the
// WebAssembly module (whose files are in its memory).
#include "base/file_calls.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace servoprog {
namespace {

using FileCalls = testing_support::TempDir;

// Both calls get a copy of the same pattern, and each must rewrite its own buffer in place.
// Buffers that differ afterwards show two distinct names, and two folder entries show that two
// files exist.
TEST_F(FileCalls, TemporaryFilesGetNewNamesOfTheirOwn) {
    std::string first = path(".target.XXXXXX").string(), second = first;
    const int a = createTemporaryFile(first.data(), 0);
    const int b = createTemporaryFile(second.data(), 0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.find("XXXXXX"), std::string::npos);
    // Writing only through the first descriptor and then reading both names shows that each
    // descriptor belongs to the name in its own buffer: "ab" under the first name, empty under the
    // second.
    EXPECT_EQ(::write(a, "ab", 2), 2);
    ::close(a);
    ::close(b);
    EXPECT_EQ(readText(first), "ab");
    EXPECT_EQ(readText(second), "");
    EXPECT_EQ(entries().size(), 2u);
}

// "short.XXXXX" has only five X's, and "XXXXXX.end" has its six X's before a suffix. Both must
// fail with -1 and EINVAL, and neither may create a file.
TEST_F(FileCalls, TemporaryPatternMustEndInSixXs) {
    for (std::string pattern : {path("short.XXXXX").string(), path("XXXXXX.end").string()}) {
        // errno is cleared first, so an EINVAL seen afterwards can only come from this call.
        errno = 0;
        EXPECT_EQ(createTemporaryFile(pattern.data(), 0), -1) << pattern;
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(FileCalls, NewFilesGetTheUsualRightsUnderTheUsualUmask) {
    // The umask is set to 022 and restored right after the call. With that mask, the expected
    // rights are 0644, whatever mask the process started with.
    const mode_t before = ::umask(022);
    const mode_t mode = newFileMode();
    ::umask(before);
    EXPECT_EQ(mode, 0644u);
}

// The taken names are a regular file, a directory and a symlink to a target that does not exist.
// Each must be refused with EEXIST while both source and target stay untouched; then a free name
// must succeed and move the source away.
TEST_F(FileCalls, RenameNoReplaceTakesOnlyAFreeName) {
    std::filesystem::create_directory(path("folder"));
    std::filesystem::create_symlink(path("nowhere"), path("dangling"));
    writeBytes(path("taken"), {'o', 'l', 'd'});
    for (const char* name : {"taken", "folder", "dangling"}) {
        SCOPED_TRACE(name);
        // The source is rewritten on each turn, so every attempt starts from a file named "new"
        // holding known content.
        writeBytes(path("new"), {'n', 'e', 'w'});
        errno = 0;
        EXPECT_EQ(renameNoReplace(path("new").c_str(), path(name).c_str()), -1);
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(readText(path("new")), "new");
    }
    EXPECT_EQ(readText(path("taken")), "old");
    EXPECT_TRUE(std::filesystem::is_directory(path("folder")));
    EXPECT_TRUE(std::filesystem::is_symlink(path("dangling")));

    EXPECT_EQ(renameNoReplace(path("new").c_str(), path("free").c_str()), 0);
    EXPECT_EQ(readText(path("free")), "new");
    EXPECT_FALSE(std::filesystem::exists(path("new")));
}

}  // namespace
}  // namespace servoprog
