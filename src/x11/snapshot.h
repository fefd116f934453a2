// The desktop picture as the texture is built from it: an image read from
// the server, decoded into the frame's pixel format by the image's own
// depth, pixel size, byte order and masks.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixel_format.h"
#include "target.h"
#include "x_handles.h"

namespace rollimar::x11 {

// Pixels owned by the snapshot, rows top-down.
struct Snapshot {
  std::vector<uint8_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
  std::ptrdiff_t stride = 0;
  PixelFormat format = PixelFormat::pf16bit;

  SnapshotView View() const { return SnapshotView{pixels.data(), stride, width, height, format}; }
};

// An empty snapshot of this size and format, rows packed.
Snapshot BlankSnapshot(PixelFormat format, int32_t width, int32_t height);

// Whether every pixel of the snapshot is the same: no picture to turn.
bool OneFlatColour(const Snapshot& snapshot);

// The image of a drawable's area, or null when the server refuses.
ImagePtr ReadImage(Display* display, Drawable drawable, int x, int y, int width, int height);

// A snapshot of an image read from the server, in the target's frame
// format. The image is decoded by its own depth, pixel size, byte order and
// masks (those of the drawable it was read from), and indexed images by
// `colormap`, so a root of another depth than the window reads right.
Snapshot SnapshotFromImage(Display* display, const XImage& image, Colormap colormap, const Target& target);

}  // namespace rollimar::x11
