// Tick arithmetic of the frame loop: the frame period, the pacing and mouse
// grace tests across a wrap of the tick count, and the frame-rate figure.
#include <gtest/gtest.h>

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
    EXPECT_EQ(FramePeriodOver(c.now, c.start, period), c.over) << c.start << " -> " << c.now;
    EXPECT_EQ(FrameTimeLeftMs(c.now, c.start, period), c.over ? 0u : period - (c.now - c.start));
  }
}

TEST(FrameClock, MouseGraceLasts1500MsAndEndsOnWrap) {
  const TickCase cases[] = {
      // `over` here means the grace has ended.
      {10000, 10000, false},
      {10000, 11499, false},
      {10000, 11500, true},
      {0xFFFFF000u, 0xFFFFF000u + 1499, false},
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
