// The plan by which the X server enlarges the frame through RENDER, made
// only where it gives exactly the core's enlarging map. RENDER's transform
// is 16.16 fixed point, so the error of its scale grows along a row; over
// wide areas the area is cut into strips with a start of their own, few
// enough to keep the requests per frame low and narrow enough that every
// window pixel takes the frame pixel the core would take. The plan is
// checked on the server by enlarging a pattern of known pixels and reading
// it back.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include <cstdint>
#include <memory>
#include <optional>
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

// The checked plan of one frame size over one area of the window.
struct RenderPlan {
  AxisPlan columns;
  AxisPlan rows;
};

// The plan for a frame of this size over an area of `areaWidth` x
// `areaHeight` of the target's window, checked on the server; nothing when
// RENDER is missing, the frame is a palette frame or larger than the area,
// or no plan matches the core's map.
std::optional<RenderPlan> FindRenderPlan(Display* display, const Target& target, int32_t frameWidth,
                                         int32_t frameHeight, int32_t areaWidth, int32_t areaHeight);

// The RENDER picture format of the frame pixmap.
XRenderPictFormat* PixmapPictureFormat(Display* display, const Target& target);

// A picture over the frame pixmap that maps one strip of window pixels to
// the frame, nearest pixel.
UniquePicture StripPicture(Display* display, Pixmap pixmap, XRenderPictFormat* format, const AxisPlan& columns,
                           const Strip& column, const AxisPlan& rows, const Strip& row);

// Draws one strip's picture into `destination`, the strip moved by (left, top).
void Composite(Display* display, Picture source, Picture destination, const Strip& column, const Strip& row,
               int32_t left = 0, int32_t top = 0);

}  // namespace rollimar::x11
