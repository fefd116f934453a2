// The clock rollimar-wayland paces by: the monotonic clock in nanoseconds as
// the fine count of the core's FrameSchedule and in milliseconds as its tick
// and the frame-rate count; the process's CPU time for the road trial.
#pragma once

#include <cstdint>

namespace rollimar::wayland {

inline constexpr uint64_t kMonotonicCountsPerSecond = 1'000'000'000u;

uint64_t MonotonicNs();
// The same clock in milliseconds, wrapping like a tick count.
uint32_t MonotonicMs();

// The process's CPU time so far, all threads, in nanoseconds.
uint64_t ProcessCpuNs();

// A seed from the clock, different on every start.
uint32_t SeedFromClock();

}  // namespace rollimar::wayland
