// Running cipher tests on each of the two implementations of AES, the
// portable tables and the AES instructions, so both meet the same checks.
#pragma once

#include "cipher/aes_core.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

namespace cipher::core {
// Names the path in test parameters instead of printing its bytes.
void PrintTo(Path path, std::ostream* os);
}  // namespace cipher::core

namespace cipher::testing {

std::string pathName(core::Path path);

// Base of the tests that run once per path and key size: the path is in
// force for the test's body and the one before is restored afterwards. The
// hardware cases are skipped on a CPU without the AES instructions.
class OnPathWithKeySize : public ::testing::TestWithParam<std::tuple<core::Path, int>> {
protected:
    void SetUp() override;
    void TearDown() override;
    core::Path path() const { return std::get<0>(GetParam()); }
    int keyLen() const { return std::get<1>(GetParam()); }

private:
    core::Path previous_ = core::activePath();
};

// Both paths by the three key sizes, for INSTANTIATE_TEST_SUITE_P with
// pathAndKeyName, which names the cases like "Hardware_Key24".
inline auto everyPathAndKeySize() {
    return ::testing::Combine(::testing::Values(core::Path::Table, core::Path::Hardware),
                              ::testing::Values(16, 24, 32));
}

std::string pathAndKeyName(const ::testing::TestParamInfo<std::tuple<core::Path, int>>& info);

}  // namespace cipher::testing
