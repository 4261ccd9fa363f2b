#include "files/svo_file.h"

#include "error_message.h"
#include "failing_file_sync.h"
#include "file_size_limit.h"
#include "temp_dir.h"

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

// What cannot be a servo configuration is refused, saying why.
TEST_F(Svo, RefusesWhatIsNoConfigurationNamingWhy) {
    struct Case {
        std::filesystem::path file;
        std::function<void(const std::filesystem::path&)> make;  // nothing: left as it is
        std::string message;
    };
    std::vector<Case> cases;
    for (std::size_t size : {0, 10, 94, 96, 4096}) {
        const auto file = path("size" + std::to_string(size) + ".svo");
        cases.push_back({file, [size](const auto& at) { writeBytes(at, counting(size)); },
                         "Cannot load " + file.string() + ": it holds " + std::to_string(size) +
                             " bytes, a servo configuration file holds exactly 95"});
    }
    for (const auto& file : {path("missing.svo"), dir_})
        cases.push_back({file, nullptr, "Cannot open file " + file.string()});
    // A FIFO with no writer would block the open, and the window with it.
    cases.push_back({path("pipe.svo"), [](const auto& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
                     path("pipe.svo").string() + " is not a regular file"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.make) c.make(c.file);
        EXPECT_EQ(messageOf([&] { loadSvo(c.file); }), c.message);
    }
}

// The page judges a chosen file by its size before it reads it: the same
// words as loading it, and none for 95 bytes.
TEST_F(Svo, SizeAloneIsJudgedAsLoadingJudgesIt) {
    for (std::size_t size : {0, 10, 94, 96, 4096}) {
        const auto file = path("size" + std::to_string(size) + ".svo");
        writeBytes(file, counting(size));
        EXPECT_EQ(svoSizeProblem(file, size), messageOf([&] { loadSvo(file); }));
    }
    EXPECT_EQ(svoSizeProblem(path("a.svo"), 95), "");
}

// The page hands a chosen file over as bytes: loaded, and refused, as the file is.
TEST_F(Svo, BytesReadAlreadyAreTakenAsTheFileWouldBe) {
    for (std::size_t size : {0, 94, 95, 96, 4096}) {
        SCOPED_TRACE(size);
        const auto file = path("size" + std::to_string(size) + ".svo");
        const auto content = counting(size);
        writeBytes(file, content);
        if (size == 95) {
            EXPECT_EQ(svoImage(content, file).bytes(), loadSvo(file).bytes());
        } else {
            EXPECT_EQ(messageOf([&] { svoImage(content, file); }), messageOf([&] { loadSvo(file); }));
        }
    }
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

// A save that fails part way is reported and leaves the old file whole: a
// write that stops (a file size limit, as a full disk would), or a flush to
// disk that fails (a servo setup that only reached the page cache is not
// saved).
TEST_F(Svo, AFailedSaveIsReportedAndLeavesTheOldFile) {
    const struct {
        const char* what;
        std::function<void()> save;
        const char* reason;
    } cases[] = {
        {"the disk fills up",
         [&] {
             testing_support::FileSizeLimit limit(40);
             saveSvo(path("a.svo"), ParameterImage{});
         },
         "File too large"},
        {"the flush to disk fails",
         [&] {
             testing_support::FailingFileSync failing;
             saveSvo(path("a.svo"), ParameterImage{});
         },
         "Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(path("a.svo"), counting(95));
        EXPECT_EQ(messageOf(c.save), "Cannot write file " + path("a.svo").string() + ": " + c.reason);
        EXPECT_EQ(readBytes(path("a.svo")), counting(95));
        EXPECT_EQ(entries(), std::vector<std::string>{"a.svo"});
    }
}

TEST_F(Svo, ACommittedWriterCannotWriteAgain) {
    SvoWriter writer(path("a.svo"));
    writer.commit(ParameterImage{});
    EXPECT_THROW(writer.commit(ParameterImage{}), FileError);
    EXPECT_EQ(readBytes(path("a.svo")), std::vector<unsigned char>(95, 0));
}

}  // namespace
}  // namespace servoprog
