// The desktop picture the texture is built from, in the frame's pixel
// format: under the daemon from its image helper (the screen is already
// blanked then), on the MATE screen saver's child window from the desktop's
// wallpaper, elsewhere from the screen under the window, and a built-in
// picture when none gives one.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "snapshot.h"
#include "target.h"

namespace rollimar::x11 {

enum class PictureSource { Helper, Wallpaper, Screen, BuiltIn };

struct Desktop {
  Snapshot snapshot;
  PictureSource source = PictureSource::BuiltIn;
};

// Reads the picture for the target. `stopRequested` is polled while the
// helper runs, so a signal is not held up by it. Says once on standard error
// when it falls back to the built-in picture, and why.
Desktop CaptureDesktop(Display* display, const Target& target, const std::string& searchPath, bool (*stopRequested)());

}  // namespace rollimar::x11
