// The X11 screen-saver daemon's image helper, xscreensaver-getimage: found
// where the daemon keeps it, and run as the daemon documents it (`HELPER
// WINDOW` paints the desktop the daemon saved, or whatever the user's
// settings choose instead, onto the window).
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace rollimar::x11 {

inline constexpr char kImageHelperName[] = "xscreensaver-getimage";

// The helper next to this program, in a folder of `searchPath` (PATH's
// value), or in the daemon's libexec folders. Empty when there is none.
std::string FindImageHelper(const std::string& searchPath);

// Runs the helper on the window and waits for it; true when it painted.
// `stopRequested` is polled while it runs, so a signal is not held up by
// it; a helper that hangs is ended with whatever it started.
bool RunImageHelper(const std::string& helper, Display* display, Window window, bool (*stopRequested)());

}  // namespace rollimar::x11
