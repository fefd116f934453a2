// clock_gettime on CLOCK_MONOTONIC, CLOCK_PROCESS_CPUTIME_ID and CLOCK_REALTIME.
#include "pacing.h"

#include <time.h>
#include <unistd.h>

namespace rollimar::wayland {

namespace {

// Reads the system clocks as plain integers for pacing, CPU time and seeding; a clock that cannot
// be read counts as 0.
uint64_t ReadNs(clockid_t clock) {
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return 0;
  return static_cast<uint64_t>(now.tv_sec) * kMonotonicCountsPerSecond + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

uint64_t MonotonicNs() { return ReadNs(CLOCK_MONOTONIC); }

// The cast drops the high bits, so the count wraps after about 49.7 days; compare times by
// unsigned difference.
uint32_t MonotonicMs() { return static_cast<uint32_t>(MonotonicNs() / 1'000'000u); }

uint64_t ProcessCpuNs() { return ReadNs(CLOCK_PROCESS_CPUTIME_ID); }

uint32_t SeedFromClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint32_t>(now.tv_nsec) ^ static_cast<uint32_t>(now.tv_sec) * 2654435761u ^
         static_cast<uint32_t>(getpid());
}

}  // namespace rollimar::wayland
