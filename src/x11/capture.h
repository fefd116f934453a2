// The desktop picture the texture is built from, in the frame's pixel
// format: under the daemon from its image helper (the screen is already
// blanked then), on the MATE screen saver's child window from the desktop's
// wallpaper, elsewhere from the screen under the window, and a built-in
// picture when none gives one.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pixel_format.h"
#include "target.h"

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

enum class PictureSource { Helper, Wallpaper, Screen, BuiltIn };

struct Desktop {
  Snapshot snapshot;
  PictureSource source = PictureSource::BuiltIn;
};

// Reads the picture for the target. `stopRequested` is polled while the
// helper runs, so a signal is not held up by it. Says once on standard error
// when it falls back to the built-in picture, and why.
Desktop CaptureDesktop(Display* display, const Target& target, const std::string& searchPath, bool (*stopRequested)());

// A snapshot of an image read from the server, in the target's frame
// format. The image is decoded by its own depth, pixel size, byte order and
// masks (those of the drawable it was read from), and indexed images by
// `colormap`, so a root of another depth than the window reads right.
Snapshot SnapshotFromImage(Display* display, const XImage& image, Colormap colormap, const Target& target);

// The built-in picture at a size, in the frame's format; at 8 bits its
// colours are allocated in `colormap`.
Snapshot BuiltInPicture(Display* display, Colormap colormap, PixelFormat format, int32_t width, int32_t height);

// The image helper of the daemon: next to this program, in a folder of
// `searchPath` (PATH's value), or in the daemon's libexec folders. Empty
// when there is none.
std::string FindImageHelper(const std::string& searchPath);

}  // namespace rollimar::x11
