// How the saver window lies over the displays: from what the system reports
// (the virtual screen, the primary display's size and the monitors) to the
// window's place on the screen and the run's screen, or the reason there is
// none. The same rule at the start and on every display change.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry.h"
#include "run_screen.h"

namespace rollimar {

// One monitor as the system lists it, in screen coordinates.
struct ScreenMonitor {
  PixelRect rect;
  bool primary = false;
  bool operator==(const ScreenMonitor&) const = default;
};

// The displays as the system reports them, in screen coordinates: the
// primary display's top-left corner is (0, 0), the virtual screen's may lie
// at negative coordinates.
struct DisplayLayout {
  PixelRect virtualScreen;
  int32_t primaryWidth = 0;
  int32_t primaryHeight = 0;
  std::vector<ScreenMonitor> monitors;
  bool operator==(const DisplayLayout&) const = default;
};

enum class LayoutFit {
  // The window covers the virtual screen.
  Covered,
  // No monitor is on (its only output went off): there is nothing to cover
  // until one comes back.
  NoMonitor,
  // Monitors, but no window can lie over them: an empty virtual screen or
  // primary display, or a place beyond the screen's coordinates.
  Unplaceable,
};

struct SaverLayout {
  LayoutFit fit = LayoutFit::Unplaceable;
  // The window's place on the screen: the whole virtual screen.
  PixelRect window;
  // The run's screen: the primary's size, the window's, and the monitors in
  // the window's coordinates, the primary first. The primary is the one at
  // (0, 0) of the primary display's size, whatever the list says of it, so
  // that the snapshot and the motion bounds fit it exactly.
  RunScreen screen;
};

// Set only when `fit` is Covered.
SaverLayout LayOverDisplays(const DisplayLayout& displays);

}  // namespace rollimar
