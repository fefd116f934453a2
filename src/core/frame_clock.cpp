// The running frame-rate figure: each counted frame adds the rate its own
// duration gives, and the figure is the average over all counted frames.
#include "frame_clock.h"

#include <cstdio>

namespace rollimar {

void FrameRateStat::CountFrame(uint32_t frameStart, uint32_t frameEnd) {
  const uint32_t elapsed = frameEnd - frameStart;
  if (elapsed == 0) return;
  FPSSum += 1000u / elapsed;
  FPSCount += 1;
}

std::optional<std::string> FrameRateStat::Figure() const {
  if (FPSCount == 0) return std::nullopt;
  // Each frame adds at most 1000, so the average fits an int.
  const int average = static_cast<int>(FPSSum / FPSCount);
  char text[16];
  std::snprintf(text, sizeof text, "%3d", average);
  return std::string(text);
}

}  // namespace rollimar
