// The virtual bootloader's flash: what is programmed, where runs start and
// end (bitmap word edges, the wrap at 0xFFFF), and what an erase forgets.
#include "emulator/flash_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <utility>
#include <vector>

namespace servoprog {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Runs = std::vector<std::pair<std::uint16_t, Bytes>>;

// Byte i is first + i cut to 8 bits, so the values wrap past 255. For example, Counting(4, 16)
// gives 16, 17, 18, 19.
Bytes Counting(std::size_t count, std::uint8_t first = 0) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

// Each run from forEachRun is copied out as its start address and bytes. maxLength caps the length
// of a run; kSize leaves runs uncut.
Runs RunsOf(const FlashImage& flash, std::size_t maxLength = FlashImage::kSize) {
    Runs runs;
    flash.forEachRun([&](std::uint16_t address, std::span<const std::uint8_t> bytes) {
        runs.emplace_back(address, Bytes(bytes.begin(), bytes.end()));
    }, maxLength);
    return runs;
}

struct RunCase {
    const char* name;
    std::vector<std::pair<std::uint16_t, Bytes>> programs;
    std::size_t maxLength;
    Runs expected;
};

class FlashRuns : public ::testing::TestWithParam<RunCase> {};

// Programs are applied in the order listed. flash.size() must equal the number of bytes in the
// expected runs, which is the count of distinct programmed addresses.
TEST_P(FlashRuns, AreTheProgrammedAddressesInOrder) {
    FlashImage flash;
    std::size_t programmed = 0;
    for (const auto& [address, bytes] : GetParam().programs) flash.program(address, bytes);
    EXPECT_EQ(RunsOf(flash, GetParam().maxLength), GetParam().expected);
    for (const auto& [address, bytes] : GetParam().expected) programmed += bytes.size();
    EXPECT_EQ(flash.size(), programmed);
}

// The cases cover these layouts. AcrossBitmapWords fills addresses 60 through 199. Adjacent
// records merge into one run, while a gap of one address keeps two runs. A later write replaces
// one byte in place. In WrapsPastTheTop, 0xFFFE and 0xFFFF take 1 and 2, and the third byte wraps
// to 0x0000; runs come in address order and do not join across the wrap. In CutToRecords, 20 bytes
// with a cap of 16 split into 16 bytes at 0x0FF8 and 4 bytes (16..19) at 0x1008.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlashRuns,
    ::testing::Values(
        RunCase{"Blank", {}, FlashImage::kSize, {}},
        RunCase{"AcrossBitmapWords", {{60, Counting(140)}}, FlashImage::kSize, {{60, Counting(140)}}},
        RunCase{"TwoRecordsMeet", {{0x100, {1, 2}}, {0x102, {3}}}, FlashImage::kSize, {{0x100, {1, 2, 3}}}},
        RunCase{"GapOfOne", {{0x100, {1}}, {0x102, {3}}}, FlashImage::kSize, {{0x100, {1}}, {0x102, {3}}}},
        RunCase{"Overwritten", {{10, {1, 2, 3}}, {11, {9}}}, FlashImage::kSize, {{10, {1, 9, 3}}}},
        RunCase{"WrapsPastTheTop", {{0xFFFE, {1, 2, 3}}}, FlashImage::kSize, {{0x0000, {3}}, {0xFFFE, {1, 2}}}},
        RunCase{"LastWordToTheEnd", {{0xFFC0, Counting(64)}}, FlashImage::kSize, {{0xFFC0, Counting(64)}}},
        RunCase{"CutToRecords", {{0x0FF8, Counting(20)}}, 16, {{0x0FF8, Counting(16)}, {0x1008, Counting(4, 16)}}}),
    [](const ::testing::TestParamInfo<RunCase>& param) { return param.param.name; });

TEST(FlashImage, EraseForgetsEveryByteAndReprogrammingShowsOnlyTheNew) {
    FlashImage flash;
    flash.program(0x2000, Counting(300));
    // Counting(300) from 0x2000 puts value 1 at 0x2001.
    ASSERT_EQ(flash.at(0x2001), 1);
    flash.erase();
    EXPECT_TRUE(flash.empty());
    EXPECT_FALSE(flash.programmed(0x2001));
    // at() throws std::out_of_range for an address that is not programmed, even if a value was
    // stored there before the erase.
    EXPECT_THROW(flash.at(0x2001), std::out_of_range);
    flash.program(0x2001, Bytes{0xAA});
    EXPECT_EQ(RunsOf(flash), (Runs{{0x2001, {0xAA}}})) << "old values stay hidden after an erase";

    FlashImage fresh;
    fresh.program(0x2001, Bytes{0xAA});
    EXPECT_EQ(flash, fresh) << "bytes left from before the erase do not count";
    fresh.program(0x2001, Bytes{0xAB});
    EXPECT_NE(flash, fresh);
}

TEST(FlashImage, ComparesWithAMapOfAddresses) {
    FlashImage flash;
    flash.program(0xFFFF, Bytes{1, 2});
    // Two bytes from 0xFFFF wrap, so 0x0000 holds 2. Equality needs the same set of addresses with
    // the same values. Printing lists four-digit hex addresses in ascending order.
    EXPECT_EQ(flash, (std::map<std::uint16_t, std::uint8_t>{{0x0000, 2}, {0xFFFF, 1}}));
    EXPECT_NE(flash, (std::map<std::uint16_t, std::uint8_t>{{0x0000, 2}}));
    EXPECT_NE(flash, (std::map<std::uint16_t, std::uint8_t>{{0x0000, 2}, {0xFFFE, 1}}));
    EXPECT_EQ(FlashImage(), (std::map<std::uint16_t, std::uint8_t>{}));
    std::ostringstream shown;
    shown << flash;
    EXPECT_EQ(shown.str(), "{0000: 02, FFFF: 01}");
}

TEST(FlashImage, OverlayCopyAndMoveKeepTheirOwnBytes) {
    FlashImage base;
    base.program(0, Bytes{1, 2, 3, 4});
    FlashImage delta;
    delta.program(2, Bytes{9});
    delta.program(0x8000, Bytes{7});

    FlashImage copy = base;
    copy.program(delta);
    // Overlaying copies only delta's programmed bytes: address 2 becomes 9 and 0x8000 is added,
    // while addresses 0, 1 and 3 keep base's values.
    EXPECT_EQ(RunsOf(copy), (Runs{{0, {1, 2, 9, 4}}, {0x8000, {7}}}));
    EXPECT_EQ(RunsOf(base), (Runs{{0, {1, 2, 3, 4}}})) << "a copy does not share storage";

    FlashImage moved = std::move(copy);
    EXPECT_EQ(moved.size(), 5u);
    // A moved-from image is blank, accepts new programs, and can be reset by assigning a new
    // image.
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from image is blank and usable
    copy.program(1, Bytes{5});
    EXPECT_EQ(RunsOf(copy), (Runs{{1, {5}}}));
    copy = FlashImage();
    EXPECT_TRUE(copy.empty());
    EXPECT_FALSE(copy.programmed(1));
}

TEST(FlashImage, AFullImageIsOneRunOf64KiB) {
    FlashImage flash;
    // The step is 17, so the starts are 0, 17, ..., 65535. The last start writes 65535 and wraps
    // its other 16 bytes onto 0..15, so every address is programmed exactly once or more.
    for (std::size_t address = 0; address < FlashImage::kSize; address += 17)
        flash.program(static_cast<std::uint16_t>(address), Counting(17, static_cast<std::uint8_t>(address)));
    EXPECT_EQ(flash.size(), FlashImage::kSize);
    const Runs runs = RunsOf(flash);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, 0);
    EXPECT_EQ(runs[0].second.size(), FlashImage::kSize);
    // A cap of 16 cuts the single 65536-byte run into 65536 / 16 = 4096 runs.
    EXPECT_EQ(RunsOf(flash, 16).size(), FlashImage::kSize / 16);
}

}  // namespace
}  // namespace servoprog
