// The screen a run shows its frames on: the primary display the snapshot and
// the motion bounds come from, the window the frames go into, and its
// monitors.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry.h"

namespace rollimar {

struct RunScreen {
  // The primary display: the snapshot's size; the motion bounds follow it,
  // in the preview too.
  int32_t width = 0;
  int32_t height = 0;
  // The window the frame is shown in: the whole virtual screen (every
  // monitor), or the host's preview box.
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;
  bool previewing = false;
  // The monitors in the window's coordinates, the primary first (it is the
  // one of width x height the snapshot and the motion bounds come from).
  // Empty: one monitor, the whole window.
  std::vector<MonitorRect> monitors{};
};

}  // namespace rollimar
