// clock_gettime and clock_nanosleep with TIMER_ABSTIME on CLOCK_MONOTONIC.
#include "pacing.h"

#include <time.h>
#include <unistd.h>

namespace rollimar::x11 {

uint64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * kMonotonicCountsPerSecond + static_cast<uint64_t>(now.tv_nsec);
}

uint32_t MonotonicMs() { return static_cast<uint32_t>(MonotonicNs() / 1'000'000u); }

void SleepUntil(uint64_t deadlineNs) {
  const timespec deadline{static_cast<time_t>(deadlineNs / kMonotonicCountsPerSecond),
                          static_cast<long>(deadlineNs % kMonotonicCountsPerSecond)};
  // EINTR: a signal came; the caller decides whether to go on.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
}

uint32_t SeedFromClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint32_t>(now.tv_nsec) ^ static_cast<uint32_t>(now.tv_sec) * 2654435761u ^
         static_cast<uint32_t>(getpid());
}

}  // namespace rollimar::x11
