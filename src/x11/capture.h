// The desktop picture the texture is built from, in the frame's pixel
// format: under the daemon from its image helper (the screen is already
// blanked then), on a window inside another program's window (the MATE
// screen saver's for its themes, a settings program's preview, a locker's)
// from the desktop's wallpaper, elsewhere from the screen under the window,
// and a built-in picture when none gives one.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "presentation.h"
#include "snapshot.h"
#include "target.h"

namespace rollimar::x11 {

enum class PictureSource { Helper, Wallpaper, Screen, BuiltIn };

struct Desktop {
  Snapshot snapshot;
  PictureSource source = PictureSource::BuiltIn;
  // The window went away while its picture was read: the run ends.
  bool windowGone = false;
};

// Reads the picture for `area` of the target's window (the primary monitor
// of a root). The picture is never one flat colour from a window that is not
// ours: a preview inside another program's window, or a helper or a screen
// that gives one colour, takes the published wallpaper, else the built-in
// picture. `stopRequested` is polled while the helper runs, so a signal is
// not held up by it. Says once on standard error when it falls back to the
// built-in picture, and why.
Desktop CaptureDesktop(Display* display, const Target& target, const PixelRect& area, const std::string& searchPath,
                       bool (*stopRequested)());

}  // namespace rollimar::x11
