// Frame pacing on the monotonic clock: each frame ends at an absolute
// deadline one frame period after the last one, reached by sleeping (no busy
// wait), so the rate does not drift with the time each frame takes.
#pragma once

#include <time.h>

#include <cstdint>

namespace rollimar::x11 {

// Milliseconds of the monotonic clock, as the frame-rate count takes them.
uint32_t MonotonicMs();

class FramePacer {
 public:
  explicit FramePacer(uint32_t periodMs);

  // Sleeps until the end of the current frame's period. A signal cuts the
  // sleep short (the caller looks at its flag); a frame that overran its
  // period starts the next one at once, without trying to catch up.
  void WaitForNextFrame();

 private:
  long periodNs_;
  timespec deadline_{};
};

}  // namespace rollimar::x11
