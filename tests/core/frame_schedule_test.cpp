// FrameSchedule over a scripted clock of 1000 counts a second (one count a
// millisecond, so the fine count and the tick read alike): frames keep one
// period apart from their scheduled starts, a whole period late starts anew,
// a wrapped tick ends the wait, and a new cap takes over at once.
#include <gtest/gtest.h>

#include <cstdint>

#include "frame_schedule.h"

namespace rollimar {
namespace {

constexpr uint64_t kCountsPerSecond = 1000;

TEST(FrameSchedule, StartsOfFramesByHowLateEachBegins) {
  // Period 40 ms (25 fps); each case: when the second frame begins, when it
  // is taken to start, and when it ends.
  const struct {
    uint64_t begins;
    uint64_t starts;
  } cases[] = {
      {1040, 1040},  // on time
      {1043, 1040},  // a little late: the schedule holds
      {1079, 1040},  // one count short of a whole period late
      {1080, 1080},  // a whole period late: a new schedule
      {1500, 1500},  // far behind: no catching up
  };
  for (const auto& c : cases) {
    FrameSchedule schedule(40, kCountsPerSecond);
    EXPECT_EQ(schedule.BeginFrame(1000, 1000), 1000u);
    EXPECT_EQ(schedule.FrameEnd(), 1040u);
    EXPECT_EQ(schedule.BeginFrame(c.begins, static_cast<uint32_t>(c.begins)), c.starts) << c.begins;
    EXPECT_EQ(schedule.FrameEnd(), c.starts + 40) << c.begins;
  }
}

// A frame begun a little late waits only for what is left of its scheduled
// period, so the late start does not carry over to the next frame.
TEST(FrameSchedule, WaitEndsAtTheScheduledEnd) {
  FrameSchedule schedule(33, kCountsPerSecond);
  schedule.BeginFrame(0, 0);
  schedule.BeginFrame(35, 35);  // due at 33
  const FrameWaitStep early = schedule.Wait(50, 50);
  EXPECT_FALSE(early.over);
  EXPECT_EQ(early.sleepMs, 16u);
  EXPECT_FALSE(schedule.Wait(65, 65).over);
  EXPECT_TRUE(schedule.Wait(66, 66).over);
  EXPECT_EQ(schedule.BeginFrame(66, 66), 66u);
}

// The tick count wraps (after about 49.7 days) in the middle of a frame: the
// wait ends at once, and the next frame, begun before its scheduled start
// by the fine clock, starts a new schedule.
TEST(FrameSchedule, TickWrapEndsTheWaitAndStartsANewSchedule) {
  FrameSchedule schedule(20, kCountsPerSecond);
  const uint64_t counts = 5'000'000;
  schedule.BeginFrame(counts, 0xFFFFFFF0u);
  EXPECT_FALSE(schedule.Wait(counts + 10, 0xFFFFFFFAu).over);
  EXPECT_TRUE(schedule.Wait(counts + 17, 0x00000001u).over);
  EXPECT_EQ(schedule.BeginFrame(counts + 17, 0x00000001u), counts + 17);
  EXPECT_FALSE(schedule.Wait(counts + 30, 0x0000000Eu).over);
  EXPECT_TRUE(schedule.Wait(counts + 37, 0x00000015u).over);
}

// A new cap (a shell that changes it with the window's size): the frame
// under way ends one new period after its start, and so do the ones after.
TEST(FrameSchedule, NewPeriodTakesOverFromTheFrameUnderWay) {
  FrameSchedule schedule(20, kCountsPerSecond);  // 50 fps
  schedule.BeginFrame(100, 100);
  schedule.SetPeriod(40);  // 25 fps
  EXPECT_EQ(schedule.FrameEnd(), 140u);
  EXPECT_FALSE(schedule.Wait(130, 130).over);
  EXPECT_TRUE(schedule.Wait(140, 140).over);
  EXPECT_EQ(schedule.BeginFrame(150, 150), 140u);  // 10 late keeps the schedule
  schedule.SetPeriod(20);
  EXPECT_EQ(schedule.FrameEnd(), 160u);
  EXPECT_EQ(schedule.BeginFrame(185, 185), 185u);  // 25 late is over a period now
}

// A fine clock of another rate: the period is rounded up to whole counts.
TEST(FrameSchedule, PeriodInCountsOfTheShellsClock) {
  FrameSchedule nanoseconds(28, 1'000'000'000);
  EXPECT_EQ(nanoseconds.PeriodCounts(), 28'000'000u);
  FrameSchedule performance(33, 3'579'545);
  EXPECT_EQ(performance.PeriodCounts(), 118'125u);  // 118,124.985 rounded up
}

}  // namespace
}  // namespace rollimar
