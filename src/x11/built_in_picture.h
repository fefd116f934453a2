// The picture shown when no desktop picture can be had: tiles of eight pure
// colours with a darker diagonal weave, so that turning and zooming show
// plainly.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "pixel_format.h"
#include "snapshot.h"

namespace rollimar::x11 {

// The built-in picture at a size, in the frame's format; at 8 bits its
// colours are allocated in `colormap`.
Snapshot BuiltInPicture(Display* display, Colormap colormap, PixelFormat format, int32_t width, int32_t height);

}  // namespace rollimar::x11
