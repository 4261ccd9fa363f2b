#include "files/svo_file.h"

#include "error_message.h"
#include "file_size_limit.h"
#include "temp_dir.h"

#include <cerrno>
#include <numeric>

#include <sys/stat.h>

namespace servoprog {
namespace {

using Svo = testing_support::TempDir;

std::vector<unsigned char> counting(std::size_t size, unsigned char first = 1) {
    std::vector<unsigned char> bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

std::string messageOf(const std::function<void()>& action) { return testing_support::messageOf<FileError>(action); }

TEST_F(Svo, LoadsTheRawBytesInOrder) {
    writeBytes(path("a.svo"), counting(95));
    const auto image = loadSvo(path("a.svo"));
    EXPECT_TRUE(std::equal(image.bytes().begin(), image.bytes().end(), counting(95).begin()));
    EXPECT_EQ(image.word(0), 0x0102);
}

TEST_F(Svo, RefusesAFileThatIsNotExactly95Bytes) {
    for (std::size_t size : {0, 10, 94, 96, 4096}) {
        const auto file = path("size" + std::to_string(size) + ".svo");
        writeBytes(file, counting(size));
        const std::string message = messageOf([&] { loadSvo(file); });
        EXPECT_EQ(message, "Cannot load " + file.string() + ": it holds " + std::to_string(size) +
                               " bytes, a servo configuration file holds exactly 95");
        // The same words for the size alone, before a file is read.
        EXPECT_EQ(svoSizeProblem(file, size), message);
    }
    EXPECT_EQ(svoSizeProblem(path("a.svo"), 95), "");
}

TEST_F(Svo, NamesAFileThatCannotBeOpened) {
    for (const auto& file : {path("missing.svo"), dir_}) {
        EXPECT_EQ(messageOf([&] { loadSvo(file); }), "Cannot open file " + file.string());
    }
}

// A FIFO with no writer would block the open, and the window with it.
TEST_F(Svo, RefusesAFifoAtOnce) {
    const auto fifo = path("pipe.svo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(messageOf([&] { loadSvo(fifo); }), fifo.string() + " is not a regular file");
}

TEST_F(Svo, SaveReplacesTheFileWithTheImageAndKeepsItsRights) {
    writeBytes(path("a.svo"), counting(300));
    ::chmod(path("a.svo").c_str(), 0640);
    const auto image = ParameterImage::fromBuffer(counting(95, 7));
    saveSvo(path("a.svo"), image);
    EXPECT_EQ(readBytes(path("a.svo")), counting(95, 7));
    EXPECT_EQ(loadSvo(path("a.svo")), image);
    struct stat info {};
    ::stat(path("a.svo").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(), std::vector<std::string>{"a.svo"});
}

TEST_F(Svo, CannotCreateStopsBeforeAnythingElse) {
    const auto file = path("no-such-folder/a.svo");
    EXPECT_EQ(messageOf([&] { SvoWriter writer(file); }), "Cannot create file " + file.string());
    std::filesystem::create_directory(path("taken.svo"));
    EXPECT_EQ(messageOf([&] { SvoWriter writer(path("taken.svo")); }), "Cannot create file " + path("taken.svo").string());
    EXPECT_EQ(entries(), std::vector<std::string>{"taken.svo"});
}

TEST_F(Svo, AnAbandonedSaveLeavesTheOldFile) {
    writeBytes(path("a.svo"), counting(95));
    {
        SvoWriter writer(path("a.svo"));
        EXPECT_EQ(entries().size(), 2u);  // the temporary file sits beside the target
    }
    EXPECT_EQ(readBytes(path("a.svo")), counting(95));
    EXPECT_EQ(entries(), std::vector<std::string>{"a.svo"});
}

// A write that stops part way (here: a file size limit, as a full disk would)
// is reported and leaves the old file whole.
TEST_F(Svo, AFailedWriteIsReportedAndLeavesTheOldFile) {
    writeBytes(path("a.svo"), counting(95));
    std::string message;
    {
        testing_support::FileSizeLimit limit(40);
        message = messageOf([&] { saveSvo(path("a.svo"), ParameterImage{}); });
    }

    EXPECT_EQ(message.rfind("Cannot write file " + path("a.svo").string() + ": ", 0), 0u) << message;
    EXPECT_EQ(readBytes(path("a.svo")), counting(95));
    EXPECT_EQ(entries(), std::vector<std::string>{"a.svo"});
}

// The flush to disk is part of the save: a servo setup that only reached the
// page cache is not saved.
TEST_F(Svo, AFailedFlushToDiskIsReportedAndLeavesTheOldFile) {
    writeBytes(path("a.svo"), counting(95));
    setFileSyncForTesting([](int) {
        errno = EIO;
        return -1;
    });
    const std::string message = messageOf([&] { saveSvo(path("a.svo"), ParameterImage{}); });
    setFileSyncForTesting(nullptr);
    EXPECT_EQ(message, "Cannot write file " + path("a.svo").string() + ": Input/output error");
    EXPECT_EQ(readBytes(path("a.svo")), counting(95));
    EXPECT_EQ(entries(), std::vector<std::string>{"a.svo"});
}

TEST_F(Svo, ACommittedWriterCannotWriteAgain) {
    SvoWriter writer(path("a.svo"));
    writer.commit(ParameterImage{});
    EXPECT_THROW(writer.commit(ParameterImage{}), FileError);
    EXPECT_EQ(readBytes(path("a.svo")), std::vector<unsigned char>(95, 0));
}

}  // namespace
}  // namespace servoprog
