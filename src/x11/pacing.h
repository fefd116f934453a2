// The clock the X11 front end paces its frames by: the monotonic clock, read
// in nanoseconds as the fine count of the core's FrameSchedule and in
// milliseconds as its tick and the frame-rate count, and a sleep (no busy
// wait) to the schedule's end of a frame.
#pragma once

#include <cstdint>

namespace rollimar::x11 {

inline constexpr uint64_t kMonotonicCountsPerSecond = 1'000'000'000u;

uint64_t MonotonicNs();
// The same clock in milliseconds, wrapping like a tick count.
uint32_t MonotonicMs();

// Sleeps until the monotonic clock reads `deadlineNs`; at once when it has
// passed. A signal cuts the sleep short (the caller looks at its flag).
void SleepUntil(uint64_t deadlineNs);

// A seed from the clock, different on every start.
uint32_t SeedFromClock();

}  // namespace rollimar::x11
