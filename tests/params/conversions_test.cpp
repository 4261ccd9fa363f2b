#include "params/conversions.h"

#include <gtest/gtest.h>

namespace servoprog {
namespace {

TEST(Conversions, PowerToStoreWorkedValues) {
    const struct {
        double percent;
        int byte;
    } cases[] = {{60, 153}, {29, 73}, {100, 255}, {39.2, 99}, {34.9, 89},
                 {54.9, 140}, {74.9, 191}, {94.9, 242}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(powerToStore(c.percent), c.byte);
    }
}

TEST(Conversions, TimeToStoreWorkedValues) {
    const struct {
        double seconds;
        int byte;
    } cases[] = {{1.5, 14}, {5, 49}, {10.5, 102}, {10.2, 100}, {1.4, 13}, {0.2, 1}, {0.1, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(timeToStore(c.seconds), c.byte);
    }
}

TEST(Conversions, ShowWorkedValues) {
    EXPECT_EQ(powerToShow(153), 60.0);
    EXPECT_EQ(powerToShow(73), static_cast<double>(28.627451f));
    EXPECT_EQ(powerToShow(255), 100.0);
    EXPECT_EQ(timeToShow(14), 14 * 0.102);
    EXPECT_NEAR(timeToShow(14), 1.428, 1e-12);
}

// A read and a write without edits must leave the servo as it was.
TEST(Conversions, EveryByteSurvivesShowAndStore) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const auto byte = static_cast<std::uint8_t>(b);
        EXPECT_EQ(powerToStore(powerToShow(byte)), b);
        EXPECT_EQ(timeToStore(timeToShow(byte)), b);
    }
}

// The value shown for an entry is the one a read would show after the write,
// and showing it again changes nothing.
TEST(Conversions, AsStoredIsTheNearestHeldValue) {
    EXPECT_NEAR(timeAsStored(10.5), 10.404, 1e-12);
    EXPECT_NEAR(timeAsStored(2.0), 1.938, 1e-12);
    EXPECT_EQ(powerAsStored(29.0), powerToShow(73));
    EXPECT_EQ(powerAsStored(40.0), 40.0);
    for (double v = 0; v <= 100; v += 0.05) {
        SCOPED_TRACE(v);
        EXPECT_EQ(powerToStore(powerAsStored(v)), powerToStore(v));
        EXPECT_EQ(timeToStore(timeAsStored(v / 10)), timeToStore(v / 10));
    }
}

TEST(Conversions, StoresWrapModulo256) {
    EXPECT_EQ(powerToStore(200), 254);  // 510
    EXPECT_EQ(timeToStore(30.0), 38);   // 294
}

}  // namespace
}  // namespace servoprog
