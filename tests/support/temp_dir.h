// A fresh folder per test, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace servoprog::testing_support {

// Gives each test its own empty folder under googletest's temporary directory, named after the
// suite, the test and the process, and removes it after the test. The read and write helpers work
// on any path, and `path` joins a name onto the folder. `SetUp` must run before `path`, `entries`
// or `dir_` are used, since `dir_` is empty until then.
class TempDir : public ::testing::Test {
public:
    void SetUp() override {
        // The process id in the name keeps two processes that run the same test at once in
        // separate folders.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Parameterised tests have a "/" in their names: kept, it would make
        // a nested folder whose parent outlives the test.
        std::string name = std::string("servoprog-") + info->test_suite_name() + "-" + info->name() + "-" +
                           std::to_string(::getpid());
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ = std::filesystem::path(::testing::TempDir()) / name;
        // Clearing first means a folder left by an earlier run with the same name starts the test
        // empty.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path path(const std::string& name) const { return dir_ / name; }

    static void writeBytes(const std::filesystem::path& file, const std::vector<unsigned char>& bytes) {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A missing file gives a failed stream, so this returns an empty vector rather than throwing.
    static std::vector<unsigned char> readBytes(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::string readText(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Sorted, so a test can compare against a fixed list whatever order the directory yields.
    // Subfolders are listed too.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path dir_;
};

}  // namespace servoprog::testing_support
