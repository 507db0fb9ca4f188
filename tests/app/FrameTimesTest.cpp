// The run's frame-time figures: percentiles from the histogram, and the overlay's last second.

#include <vector>

#include <gtest/gtest.h>

#include "app/FrameTimes.h"

namespace {

struct tPercentileCase {
    const char* what;
    std::vector<double> framesMs;
    double p50, p99;
};

TEST(FrameTimesTest, PercentilesAreTheTimesThatShareOfFramesStayedWithin) {
    std::vector<double> ninetyFastOneSlow(99, 10.0);
    ninetyFastOneSlow.push_back(80.0);
    std::vector<double> twoPercentSlow(98, 10.0);
    twoPercentSlow.insert(twoPercentSlow.end(), {90.0, 95.0});
    const tPercentileCase cases[] = {
        {"no frames", {}, 0.0, 0.0},
        {"one frame", {12.3}, 12.3, 12.3},
        {"odd count, unsorted", {30.0, 10.0, 20.0}, 20.0, 30.0},
        {"one slow frame in a hundred stays out of p99", ninetyFastOneSlow, 10.0, 10.0},
        {"two slow frames in a hundred reach p99", twoPercentSlow, 10.0, 90.0},
        {"a frame slower than the histogram", {5.0, 2500.0}, 5.0, 2500.0},
    };
    for (const tPercentileCase& c : cases) {
        CFrameTimes times;
        double now = 0.0;
        for (double ms : c.framesMs)
            times.Add(ms / 1000.0, now += ms / 1000.0);
        EXPECT_EQ(times.GetCount(), static_cast<int>(c.framesMs.size())) << c.what;
        EXPECT_NEAR(times.GetPercentileMs(0.5), c.p50, CFrameTimes::kBucketMs) << c.what;
        EXPECT_NEAR(times.GetPercentileMs(0.99), c.p99, CFrameTimes::kBucketMs) << c.what;
    }
}

TEST(FrameTimesTest, OverlayShowsTheRateAndMeanOfTheLastWholeSecond) {
    CFrameTimes times;
    // 32 frames a second of 5 ms each (after the one that opens the count), then a second of 8
    // frames of 20 ms; spacings a binary fraction can hold exactly.
    double now = 100.0;
    for (int i = 0; i <= 31; ++i)
        times.Add(0.005, now += 1.0 / 32.0);
    EXPECT_EQ(times.GetRecentRate(), 0.0) << "not a whole second yet";
    times.Add(0.005, now += 1.0 / 32.0);
    EXPECT_DOUBLE_EQ(times.GetRecentRate(), 32.0);
    EXPECT_DOUBLE_EQ(times.GetRecentMeanMs(), 5.0);
    for (int i = 0; i < 8; ++i)
        times.Add(0.020, now += 0.125);
    EXPECT_DOUBLE_EQ(times.GetRecentRate(), 8.0);
    EXPECT_DOUBLE_EQ(times.GetRecentMeanMs(), 20.0);
}

} // namespace
