// The frames' schedule: frames start one period apart from their scheduled
// starts, so that small delays (a wait that woke late, a busy moment of the
// loop) do not add up and lower the rate below the cap. The shells pass in
// their clock's readings: a fine count of any rate and the 32-bit
// millisecond tick, whose wrap ends the wait of the frame it happens in.
#pragma once

#include <cstdint>

#include "frame_clock.h"

namespace rollimar {

class FrameSchedule {
 public:
  // periodMs: the frame period (FramePeriodMs of the cap); countsPerSecond:
  // the rate of the fine clock the shell reads.
  FrameSchedule(uint32_t periodMs, uint64_t countsPerSecond);

  // A frame begins at these readings. Its start is its scheduled one when it
  // begins less than one period after it; the first frame, and one a whole
  // period late or more, start a new schedule now. Gives the start.
  uint64_t BeginFrame(uint64_t nowCounts, uint32_t nowTick);

  // One step of the wait for the end of the frame begun last: over when its
  // period is used or the tick count has wrapped since it began.
  FrameWaitStep Wait(uint64_t nowCounts, uint32_t nowTick) const;

  // The fine count at which the frame begun last ends and the next is due.
  uint64_t FrameEnd() const noexcept { return frameStart_ + periodCounts_; }

  // A new cap: the frame begun last keeps its start and ends one new period
  // after it, and the schedule goes on from there.
  void SetPeriod(uint32_t periodMs);

  uint64_t PeriodCounts() const noexcept { return periodCounts_; }

 private:
  uint64_t countsPerSecond_;
  uint64_t periodCounts_;
  bool started_ = false;
  uint64_t frameStart_ = 0;
  uint32_t frameTick_ = 0;
};

}  // namespace rollimar
