// The schedule's arithmetic: unsigned differences of the fine count, and the
// wait steps of frame_clock.h from the frame's scheduled start.
#include "frame_schedule.h"

namespace rollimar {

FrameSchedule::FrameSchedule(uint32_t periodMs, uint64_t countsPerSecond)
    : countsPerSecond_(countsPerSecond), periodCounts_(FramePeriodCounts(periodMs, countsPerSecond)) {}

uint64_t FrameSchedule::BeginFrame(uint64_t nowCounts, uint32_t nowTick) {
  const uint64_t due = FrameEnd();
  // Early (before its scheduled start) counts as late by a wrapped amount
  // and starts afresh too: a clock that ran backwards gets a new schedule.
  if (!started_ || nowCounts - due >= periodCounts_) {
    frameStart_ = nowCounts;
  } else {
    frameStart_ = due;
  }
  started_ = true;
  frameTick_ = nowTick;
  return frameStart_;
}

FrameWaitStep FrameSchedule::Wait(uint64_t nowCounts, uint32_t nowTick) const {
  return NextFrameWait(nowCounts, frameStart_, periodCounts_, countsPerSecond_, nowTick, frameTick_);
}

void FrameSchedule::SetPeriod(uint32_t periodMs) { periodCounts_ = FramePeriodCounts(periodMs, countsPerSecond_); }

}  // namespace rollimar
