// Tick arithmetic of the frame loop: the frame period, the pacing and mouse
// grace tests across a wrap of the tick count, and the frame-rate figure.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "frame_clock.h"

namespace rollimar {
namespace {

TEST(FrameClock, FramePeriodIsThousandDivFps) {
  const struct {
    int32_t fps;
    uint32_t periodMs;
  } cases[] = {{20, 50}, {25, 40}, {30, 33}, {35, 28}, {40, 25}, {45, 22}, {50, 20}};
  for (const auto& c : cases) EXPECT_EQ(FramePeriodMs(c.fps), c.periodMs) << c.fps;
}

struct TickCase {
  uint32_t start;
  uint32_t now;
  bool over;
};

// The wait on a fine clock of 1000 counts per second that runs with the tick:
// over once the period is used, or at once when the tick has wrapped; the
// sleep is what is left of the period.
FrameWaitStep WaitOnTicks(uint32_t now, uint32_t start, uint32_t periodMs) {
  constexpr uint64_t kStartCounts = 1'000'000;
  return NextFrameWait(kStartCounts + (now - start), kStartCounts, periodMs, 1000, now, start);
}

TEST(FrameClock, FramePeriodOverAlsoEndsOnWrap) {
  const uint32_t period = 28;
  const TickCase cases[] = {
      {1000, 1000, false},
      {1000, 1027, false},
      {1000, 1028, true},
      {1000, 5000, true},
      {0xFFFFFFF0u, 0xFFFFFFFFu, false},  // near the top, no wrap yet
      {0xFFFFFFF0u, 0u, true},            // wrapped after 16 ms
      {0xFFFFFFFFu, 1u, true},
  };
  for (const TickCase& c : cases) {
    const FrameWaitStep step = WaitOnTicks(c.now, c.start, period);
    EXPECT_EQ(step.over, c.over) << c.start << " -> " << c.now;
    EXPECT_EQ(step.sleepMs, c.over ? 0u : period - (c.now - c.start));
  }
}

// The pacing loop as the frame loop runs it, on a simulated clock that a
// steady stream of messages wakes every millisecond: for a frame that starts
// anywhere just below the wrap, no wait asks for more than the period, and the
// loop ends after the period or at the wrap, whichever comes first.
TEST(FrameClock, PacingNearTheWrapEndsAtThePeriodOrTheWrap) {
  const uint32_t period = FramePeriodMs(35);
  for (uint32_t untilWrap = 1; untilWrap <= 2 * period; ++untilWrap) {
    const uint32_t start = 0u - untilWrap;
    uint32_t now = start;
    for (FrameWaitStep step = WaitOnTicks(now, start, period); !step.over; step = WaitOnTicks(now, start, period)) {
      ASSERT_LE(step.sleepMs, period) << untilWrap;
      ++now;
    }
    EXPECT_EQ(now - start, std::min(period, untilWrap)) << untilWrap;
  }
}

TEST(FrameClock, PeriodInCountsOfTheFineClockIsRoundedUp) {
  const struct {
    uint32_t periodMs;
    uint64_t countsPerSecond;
    uint64_t counts;
  } cases[] = {
      {20, 10'000'000u, 200'000u},                 // Wine's and Windows 10's counter
      {28, 3'579'545u, 100'228u},                  // ACPI timer: 100227.26 rounded up
      {50, 2'900'000'000u, 145'000'000u},          // a counter at the processor's clock
      {50, 4'000'000'000'000u, 200'000'000'000u},  // far beyond any counter, no overflow
  };
  for (const auto& c : cases) EXPECT_EQ(FramePeriodCounts(c.periodMs, c.countsPerSecond), c.counts) << c.periodMs;
}

TEST(FrameClock, WaitStepsOnTheFineClock) {
  constexpr uint64_t kHz = 10'000'000u;
  const uint64_t period = FramePeriodCounts(20, kHz);
  const uint64_t nearTop = 0u - uint64_t{50};
  const struct {
    uint64_t start;
    uint64_t elapsed;
    uint32_t startTick;
    uint32_t nowTick;
    bool over;
    uint32_t sleepMs;
  } cases[] = {
      {1000, 0, 500, 500, false, 20},
      {1000, 5'000, 500, 500, false, 19},   // 19.5 ms left: sleep the whole ones
      {1000, 190'001, 500, 510, false, 0},  // under 1 ms left: only yield
      {1000, 199'999, 500, 520, false, 0},
      {1000, 200'000, 500, 519, true, 0},  // the period is over, whatever the tick says
      {1000, 300'000, 500, 530, true, 0},
      {1000, 10'000, 0xFFFFFFFFu, 0u, true, 0},  // the tick wrapped
      {nearTop, 100, 500, 500, false, 19},       // the counter itself wraps: still 20 ms
  };
  for (const auto& c : cases) {
    const FrameWaitStep step = NextFrameWait(c.start + c.elapsed, c.start, period, kHz, c.nowTick, c.startTick);
    EXPECT_EQ(step.over, c.over) << c.elapsed;
    EXPECT_EQ(step.sleepMs, c.sleepMs) << c.elapsed;
  }
  // A clock read before the start (it never runs back) ends the wait.
  EXPECT_TRUE(NextFrameWait(999, 1000, period, kHz, 500, 500).over);
}

// The wait as the frame loop runs it, on a simulated system whose sleeps wake
// 0.3 ms late and whose yields take 0.05 ms, for frames starting at every
// phase of the millisecond tick: the frame never ends before its period, at
// most one yield's time after it, and it yields for under a millisecond.
TEST(FrameClock, WaitEndsJustAfterThePeriodAndYieldsBriefly) {
  constexpr uint64_t kHz = 10'000'000u;
  constexpr uint64_t kLateWake = 3'000, kYield = 500;
  for (const int32_t fps : {20, 35, 50}) {
    const uint64_t period = FramePeriodCounts(FramePeriodMs(fps), kHz);
    for (uint64_t start = 0; start < 20'000; start += 700) {
      const auto tick = [](uint64_t counts) { return static_cast<uint32_t>(counts / 10'000); };
      uint64_t now = start + 31'000;  // the frame's own work
      uint64_t yielded = 0;
      for (FrameWaitStep step = NextFrameWait(now, start, period, kHz, tick(now), tick(start)); !step.over;
           step = NextFrameWait(now, start, period, kHz, tick(now), tick(start))) {
        if (step.sleepMs > 0) {
          now += step.sleepMs * kHz / 1000 + kLateWake;
        } else {
          now += kYield;
          yielded += kYield;
        }
      }
      EXPECT_GE(now - start, period) << fps << " fps from " << start;
      EXPECT_LE(now - start, period + kLateWake + kYield) << fps << " fps from " << start;
      EXPECT_LT(yielded, kHz / 1000) << fps << " fps from " << start;
    }
  }
}

TEST(FrameClock, MouseGraceLasts1500MsAndEndsOnWrap) {
  const TickCase cases[] = {
      // `over` here means the grace has ended.
      {10000, 10000, false},   {10000, 11499, false}, {10000, 11500, true}, {0xFFFFF000u, 0xFFFFF000u + 1499, false},
      {0xFFFFFF00u, 5u, true},  // wrapped 261 ms after the set-up
      {0xFFFFFFFFu, 0u, true},
  };
  for (const TickCase& c : cases) {
    EXPECT_EQ(InMouseGrace(c.now, c.start), !c.over) << c.start << " -> " << c.now;
  }
}

TEST(FrameRateStat, CountsOnlyFramesWhereTheTickMoved) {
  FrameRateStat stat;
  EXPECT_EQ(stat.Figure(), std::nullopt);
  stat.CountFrame(500, 500);
  EXPECT_EQ(stat.FPSCount, 0u);
  EXPECT_EQ(stat.Figure(), std::nullopt);

  stat.CountFrame(500, 516);  // 1000 div 16 = 62
  stat.CountFrame(600, 603);  // 333
  EXPECT_EQ(stat.FPSSum, 395u);
  EXPECT_EQ(stat.FPSCount, 2u);
  EXPECT_EQ(stat.Figure(), std::optional<std::string>("197"));

  // The elapsed time is an unsigned difference, also across a wrap.
  FrameRateStat wrapped;
  wrapped.CountFrame(0xFFFFFFF6u, 10u);  // 20 ms
  EXPECT_EQ(wrapped.FPSSum, 50u);
}

TEST(FrameRateStat, FigureIsRightAlignedInThreeCharacters) {
  const struct {
    uint32_t elapsedMs;
    const char* figure;
  } cases[] = {{200, "  5"}, {28, " 35"}, {1, "1000"}, {3000, "  0"}};
  for (const auto& c : cases) {
    FrameRateStat stat;
    stat.CountFrame(100, 100 + c.elapsedMs);
    EXPECT_EQ(stat.Figure(), std::optional<std::string>(c.figure)) << c.elapsedMs;
  }
}

TEST(FrameRateStat, LongRunsKeepTheRightFigure) {
  // 5,000,000 frames of 1 ms each add 5e9, beyond the 32-bit range.
  FrameRateStat stat;
  for (uint32_t frame = 0; frame < 5'000'000u; ++frame) stat.CountFrame(frame, frame + 1);
  EXPECT_EQ(stat.FPSSum, 5'000'000'000ull);
  EXPECT_EQ(stat.Figure(), std::optional<std::string>("1000"));
}

}  // namespace
}  // namespace rollimar
