// The wallpaper a desktop publishes on the root (_XROOTPMAP_ID, or
// ESETROOT_PMAP_ID of older setters): the desktop as the root shows it
// without any window in front.
#pragma once

#include <X11/Xlib.h>

#include "presentation.h"
#include "target.h"
#include "x_handles.h"

namespace rollimar::x11 {

// The wallpaper on the root of the window's screen, read where `area` of
// the window lies (all of it while the window lies off it); null when none
// of the window's depth is published.
ImagePtr ReadWallpaper(Display* display, const Target& target, const PixelRect& area);

}  // namespace rollimar::x11
