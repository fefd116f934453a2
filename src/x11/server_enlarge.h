// Enlarging the frame in the X server through RENDER, only where it gives
// exactly the core's enlarging map. RENDER's transform is 16.16 fixed
// point, so the error of its scale grows along a row; over wide windows the
// window is cut into strips with a start of their own, few enough to keep
// the requests per frame low and narrow enough that every window pixel
// takes the frame pixel the core would take. The plan is checked on the
// server by enlarging a pattern of known pixels and reading it back.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "target.h"
#include "x_handles.h"

namespace rollimar::x11 {

// The depth of the frame pixmap the server enlarges from: plain 24-bit
// colour under a 32-bit window (which carries alpha), so RENDER makes the
// window's pixels opaque; the window's own depth otherwise.
constexpr int FramePixmapDepth(const VisualFormat& format) { return format.depth == 32 ? 24 : format.depth; }

// One strip of window pixels along an axis and the 16.16 source position
// its first pixel starts from.
struct Strip {
  int32_t start = 0;
  int32_t length = 0;
  int32_t offset = 0;
};

struct AxisPlan {
  int32_t scale = 0;  // 16.16 frame pixels per window pixel
  std::vector<Strip> strips;
};

// `count` strips of near-equal length over `windowLength` pixels.
AxisPlan PlanAxis(int32_t frameLength, int32_t windowLength, int32_t scale, int32_t count);

class ServerEnlarger {
 public:
  // A checked plan for this frame and window size, or null when RENDER is
  // missing or no plan matches the core's map.
  static std::unique_ptr<ServerEnlarger> Make(Display* display, const Target& target, int32_t frameWidth,
                                              int32_t frameHeight);

  // The frame is put here (at its own size) before Enlarge.
  Drawable FramePixmap() const noexcept { return pixmap_.get(); }
  void Enlarge() const;
  std::size_t Pieces() const noexcept { return pictures_.size(); }

 private:
  ServerEnlarger() = default;

  Display* display_ = nullptr;
  AxisPlan columns_;
  AxisPlan rows_;
  UniquePixmap pixmap_;
  std::vector<UniquePicture> pictures_;  // row strip major
  UniquePicture windowPicture_;
};

}  // namespace rollimar::x11
