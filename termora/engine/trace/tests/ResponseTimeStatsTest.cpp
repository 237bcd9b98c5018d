// Response-time statistics: buckets, average and maximum, reset, and a tick counter that wraps.
#include "termora/engine/trace/ResponseTimeStats.h"

#include <gtest/gtest.h>

namespace responsetimestatstest {

// One complete exchange; the sum may wrap past 32 bits, which the wrap test uses.
void Respond(ResponseTimeStats& stats, std::uint32_t after, std::uint32_t at = 1'000'000)
{
    stats.Start(at);
    stats.Stop(at + after);
}

TEST(ResponseTimeStatsTest, ResponseTimesFallIntoBucketsAndAreReset)
{
    ResponseTimeStats stats;
    // With no responses the average divides by 1 instead of 0.
    EXPECT_EQ(stats.Format(0), QStringLiteral("00:00.0"));
    Respond(stats, 400);
    Respond(stats, 1200);
    Respond(stats, 12000);

    EXPECT_EQ(stats.Count(0, 1), 1u);
    EXPECT_EQ(stats.Count(1, 2), 1u);
    EXPECT_EQ(stats.Count(2, 10), 0u);
    EXPECT_EQ(stats.Count(10, 11), 1u);
    EXPECT_EQ(stats.Count(10, 99), 1u); // the end is cut to 11
    EXPECT_EQ(stats.Count(0, 11), 3u);
    EXPECT_EQ(stats.Count(5, 2), 1u);   // first >= end: bucket end - 1 alone
    EXPECT_EQ(stats.Count(-3, 0), 0u);
    EXPECT_EQ(stats.Format(1), QStringLiteral("00:12.0"));
    // (400 + 1200 + 12000) / 3 is 4533 ms; the tenths are cut, not rounded.
    EXPECT_EQ(stats.Format(0), QStringLiteral("00:04.5"));
    EXPECT_EQ(stats.Format(2), QString());
    EXPECT_EQ(stats.Last(), 12000u);

    stats.Reset();
    EXPECT_EQ(stats.Count(0, 11), 0u);
    EXPECT_EQ(stats.Total(), 0u);
    EXPECT_EQ(stats.Maximum(), 0u);

    // As the only response since the reset it is also the average, so leftovers in the total or
    // the buckets would show here.
    Respond(stats, 75'500);
    EXPECT_EQ(stats.Count(10, 11), 1u);
    EXPECT_EQ(stats.Format(0), QStringLiteral("01:15.5"));
}

TEST(ResponseTimeStatsTest, ATickCounterThatWrapsStillCountsRight)
{
    ResponseTimeStats stats;
    // The answer arrives at tick 0x4DC, numerically below the start.
    Respond(stats, 1500, 0xFFFFFF00u);
    EXPECT_EQ(stats.Last(), 1500u);
    EXPECT_EQ(stats.Count(1, 2), 1u);
    stats.Start(0xFFFFFFF0u);
    // 0x10 - 0xFFFFFFF0 is 0x20 in 32 bits. Waiting changes the last time without adding a
    // response.
    stats.Waiting(0x10u);
    EXPECT_EQ(stats.Last(), 0x20u);
}

} // namespace responsetimestatstest
