// Rectangles of window pixels: the small geometry every part of the saver
// that places frames and monitors shares.
#pragma once

#include <cstdint>

namespace rollimar {

// A rectangle of window pixels, in the window's client coordinates.
struct PixelRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const PixelRect&) const = default;
};

// One monitor's rectangle of the window.
using MonitorRect = PixelRect;

}  // namespace rollimar
