/*
 * Gives the two AES paths readable names for test output and runs OnPathWithKeySize: SetUp skips a
 * path this build or CPU lacks, otherwise selects it, and TearDown restores the path that was
 * active when the fixture was built.
 */
#include "paths.h"

namespace cipher::testing {

std::string pathName(core::Path path) { return path == core::Path::Table ? "Table" : "Hardware"; }

std::string pathAndKeyName(const ::testing::TestParamInfo<std::tuple<core::Path, int>>& info) {
    return pathName(std::get<0>(info.param)) + "_Key" + std::to_string(std::get<1>(info.param));
}

void OnPathWithKeySize::SetUp() {
    if (!core::pathAvailable(path())) GTEST_SKIP() << "this build or CPU has no AES instructions";
    ASSERT_TRUE(core::selectPath(path()));
}

void OnPathWithKeySize::TearDown() { core::selectPath(previous_); }

}  // namespace cipher::testing

void cipher::core::PrintTo(Path path, std::ostream* os) { *os << testing::pathName(path); }
