// Tick arithmetic of the frame loop: the frame period, the steps of the wait
// timed on a high-resolution clock (ending also when the tick count wraps),
// the mouse grace (an unsigned 32-bit difference that ends on a wrap), and
// the running frame-rate figure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rollimar {

inline constexpr uint32_t kMouseGraceMs = 1500;

// 1000 div fps; fps is one of the allowed caps (20..50).
constexpr uint32_t FramePeriodMs(int32_t fps) { return 1000u / static_cast<uint32_t>(fps); }

// Counts of a high-resolution clock in a period of periodMs, rounded up so
// that a frame paced by them never ends before its period.
constexpr uint64_t FramePeriodCounts(uint32_t periodMs, uint64_t countsPerSecond) {
  return (periodMs * countsPerSecond + 999u) / 1000u;
}

// One step of the wait for the end of a frame.
struct FrameWaitStep {
  // The period is used, or the tick count has wrapped: the wait ends.
  bool over = false;
  // Otherwise the whole milliseconds left, to sleep in the system; 0 when
  // less than one is left, which is only worth giving the processor away for.
  uint32_t sleepMs = 0;
};

// The frame began at startCounts of a clock of countsPerSecond and at the
// millisecond tick startTick. The period is timed on the fine clock, so the
// milliseconds the tick drops cannot shorten or lengthen it; the tick only
// brings in the end of the wait on its wrap. A clock seen running backwards
// also ends it.
constexpr FrameWaitStep NextFrameWait(uint64_t nowCounts, uint64_t startCounts, uint64_t periodCounts,
                                      uint64_t countsPerSecond, uint32_t nowTick, uint32_t startTick) {
  const uint64_t elapsed = nowCounts - startCounts;
  if (elapsed >= periodCounts || nowTick < startTick) return FrameWaitStep{true, 0};
  return FrameWaitStep{false, static_cast<uint32_t>((periodCounts - elapsed) * 1000u / countsPerSecond)};
}

// Mouse movements within the first 1500 ms after the set-up are ignored; a
// wrap of the tick count since then ends the grace at once.
constexpr bool InMouseGrace(uint32_t now, uint32_t startTick) {
  return now - startTick < kMouseGraceMs && now >= startTick;
}

// The average of the per-frame rates of all counted frames. Sum and count are
// 64-bit so the figure stays right on runs of any length.
struct FrameRateStat {
  uint64_t FPSSum = 0;
  uint64_t FPSCount = 0;

  // A frame counts only when the tick moved between its start and its end.
  void CountFrame(uint32_t frameStart, uint32_t frameEnd);

  // "%3d" of FPSSum div FPSCount; nothing while no frame is counted.
  std::optional<std::string> Figure() const;
};

}  // namespace rollimar
