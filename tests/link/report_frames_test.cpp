// Each frame builder writes exactly its kind's bytes into a buffer that holds
// something else everywhere (0xEE), and leaves every other byte as it found
// it.
#include "link/report_frames.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <numeric>
#include <vector>

namespace servoprog {
namespace {

// Each case pairs a builder with a sparse map of the bytes it must write. Any index missing from
// the map must still hold the 0xEE fill, so a builder that clears the rest of the report passes
// only if the case lists those bytes too, as the identity case does with its 59 zeros.
struct FrameCase {
    const char* name;
    std::function<void(Report&)> build;
    std::map<std::size_t, std::uint8_t> written;  // byte index -> value; the rest stays 0xEE
};

// Lets gtest print a failing case by its name instead of dumping the struct and its std::function.
void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

class FrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameTest, WritesItsBytesAndNothingElse) {
    Report buffer;
    buffer.fill(0xEE);
    GetParam().build(buffer);
    // Every index up to kReportSize is checked, so a stray write past the expected bytes fails as
    // surely as a wrong value.
    for (std::size_t i = 0; i < kReportSize; ++i) {
        const auto it = GetParam().written.find(i);
        EXPECT_EQ(buffer[i], it == GetParam().written.end() ? 0xEE : it->second) << "byte " << i;
    }
}

// Builds a run of consecutive values: counting(3, 0x80) gives 0x80, 0x81, 0x82, and counting(59,
// 1) gives 1 through 59.
std::vector<std::uint8_t> counting(std::size_t size, std::uint8_t first) {
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// Keys each byte by the map's size at the time it is added, so the bytes land at indices 0, 1, 2,
// ... in order; header({4, CMD_BOOT_EXIT, 0}) gives {0:4, 1:CMD_BOOT_EXIT, 2:0}.
std::map<std::size_t, std::uint8_t> header(std::initializer_list<std::uint8_t> bytes) {
    std::map<std::size_t, std::uint8_t> written;
    for (const std::uint8_t byte : bytes) written.emplace(written.size(), byte);
    return written;
}

// Takes the map by value and adds data[i] at index from + i, so the header passed in stays as it
// was.
std::map<std::size_t, std::uint8_t> withData(std::map<std::size_t, std::uint8_t> written, std::size_t from,
                                             const std::vector<std::uint8_t>& data) {
    for (std::size_t i = 0; i < data.size(); ++i) written[from + i] = data[i];
    return written;
}

const std::vector<std::uint8_t> kThree{0x11, 0x22, 0x33};

INSTANTIATE_TEST_SUITE_P(
    Kinds, FrameTest,
    ::testing::Values(
        FrameCase{"ReadChunk", [](Report& r) { frameMemoryChunk(r, CMD_READ_MEMORY, 0x013B, 36); },
                  header({4, CMD_READ_MEMORY, 0x01, 0x3B, 36})},
        FrameCase{"WriteChunk", [](Report& r) { frameMemoryChunk(r, CMD_WRITE_MEMORY, 0xA5C3, 3, kThree.data()); },
                  withData(header({4, CMD_WRITE_MEMORY, 0xA5, 0xC3, 3}), 5, kThree)},
        FrameCase{"FullWriteChunk",
                  [](Report& r) { frameMemoryChunk(r, CMD_WRITE_MEMORY, 0, 59, counting(59, 1).data()); },
                  withData(header({4, CMD_WRITE_MEMORY, 0, 0, 59}), 5, counting(59, 1))},
        FrameCase{"BootCommand", [](Report& r) { frameBootCommand(r, CMD_BOOT_DATA, kThree); },
                  withData(header({4, CMD_BOOT_DATA, 3}), 3, kThree)},
        FrameCase{"EmptyBootCommand", [](Report& r) { frameBootCommand(r, CMD_BOOT_EXIT, {}); },
                  header({4, CMD_BOOT_EXIT, 0})},
        FrameCase{"BootCommandCutAt61", [](Report& r) { frameBootCommand(r, CMD_BOOT_SESSION, counting(70, 0x80)); },
                  withData(header({4, CMD_BOOT_SESSION, 61}), 3, counting(61, 0x80))},
        FrameCase{"IdentityQueryIsAReportOfItsOwn", [](Report& r) { r = identityQuery(); },
                  withData(header({4, CMD_IDENTIFY, 0, 0, 4}), 5, std::vector<std::uint8_t>(59, 0))}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace servoprog
