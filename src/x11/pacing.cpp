// clock_nanosleep with TIMER_ABSTIME to the frame's deadline.
#include "pacing.h"

#include <cerrno>

namespace rollimar::x11 {

namespace {

constexpr long kNsPerSecond = 1000000000L;

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

timespec Add(timespec time, long ns) {
  time.tv_nsec += ns;
  while (time.tv_nsec >= kNsPerSecond) {
    time.tv_nsec -= kNsPerSecond;
    ++time.tv_sec;
  }
  return time;
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

uint32_t MonotonicMs() {
  const timespec now = Now();
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                               static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

FramePacer::FramePacer(uint32_t periodMs) : periodNs_(static_cast<long>(periodMs) * 1000000L), deadline_(Now()) {}

void FramePacer::WaitForNextFrame() {
  deadline_ = Add(deadline_, periodNs_);
  const timespec now = Now();
  if (Before(deadline_, now)) {
    deadline_ = now;
    return;
  }
  // EINTR: a signal came; the caller decides whether to go on.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline_, nullptr);
}

}  // namespace rollimar::x11
