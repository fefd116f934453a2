// The window's black: what both presenters paint where no frame is, around
// a frame shown at its own size and between monitors that leave part of the
// window unseen. Its graphics context also puts images on the window.
#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "presentation.h"
#include "target.h"
#include "x_handles.h"

namespace rollimar::x11 {

class WindowBlack {
 public:
  WindowBlack(Display* display, const Target& target);

  // The window's graphics context: black foreground, no exposures.
  GC Gc() const noexcept { return gc_.get(); }
  void Fill(const std::vector<PixelRect>& pieces) const;

 private:
  Display* display_;
  Window window_;
  UniqueGc gc_;
};

// The parts of a window of this size that no monitor of `shows` covers.
std::vector<PixelRect> OutsideMonitors(const std::vector<MonitorShow>& shows, int32_t windowWidth,
                                       int32_t windowHeight);

}  // namespace rollimar::x11
