// The capture rules: which source gives the desktop picture for a target,
// and what falls back to what. Under the daemon its image helper paints the
// desktop it saved onto the window, which is read back; the screen is read
// with XGetImage of the root under the window. The MATE screen saver saves
// no desktop and gives its themes a child window, for which the helper
// cannot grab one: there the desktop's wallpaper is read.
#include "capture.h"

#include <algorithm>
#include <cstdio>

#include "built_in_picture.h"
#include "image_helper.h"
#include "wallpaper.h"
#include "x_errors.h"

namespace rollimar::x11 {

namespace {

// Whether the window is a child of another window than the root, as the MATE
// screen saver's window for its themes is. A window that cannot be asked
// counts as top-level, so the helper gets its usual chance.
bool InsideAnotherWindow(Display* display, Window window) {
  ErrorTrap trap(display);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  const Status asked = XQueryTree(display, window, &root, &parent, &children, &count);
  if (children != nullptr) XFree(children);
  return !trap.Failed() && asked != 0 && parent != root;
}

}  // namespace

Desktop CaptureDesktop(Display* display, const Target& target, const std::string& searchPath, bool (*stopRequested)()) {
  std::string reason;
  if (target.daemonWindow && InsideAnotherWindow(display, target.window)) {
    if (ImagePtr image = ReadWallpaper(display, target)) {
      return Desktop{SnapshotFromImage(display, *image, DefaultColormapOfScreen(target.screen), target),
                     PictureSource::Wallpaper};
    }
  }
  if (target.daemonWindow) {
    // The daemon has blanked the screen already: its helper knows the
    // desktop it saved.
    const std::string helper = FindImageHelper(searchPath);
    if (helper.empty()) {
      reason = std::string("the daemon's image helper ") + kImageHelperName + " is not installed";
    } else if (!RunImageHelper(helper, display, target.window, stopRequested)) {
      reason = helper + " gave no picture";
    } else if (ImagePtr image = ReadImage(display, target.window, 0, 0, target.width, target.height)) {
      return Desktop{SnapshotFromImage(display, *image, target.colormap, target), PictureSource::Helper};
    } else {
      reason = "the window the helper painted cannot be read";
    }
  } else {
    // The part of the screen the window covers, read from the root of the
    // window's own screen.
    const int x0 = std::max(target.rootX, 0);
    const int y0 = std::max(target.rootY, 0);
    const int x1 = std::min(target.rootX + target.width, WidthOfScreen(target.screen));
    const int y1 = std::min(target.rootY + target.height, HeightOfScreen(target.screen));
    if (x1 <= x0 || y1 <= y0) {
      reason = "the window lies off the screen";
    } else if (ImagePtr image = ReadImage(display, RootWindowOfScreen(target.screen), x0, y0, x1 - x0, y1 - y0)) {
      return Desktop{SnapshotFromImage(display, *image, DefaultColormapOfScreen(target.screen), target),
                     PictureSource::Screen};
    } else {
      reason = "the server does not let the screen be read";
    }
  }
  // A stop while the helper ran: the daemon may have freed the window's
  // colormap already, so nothing more is asked of the server.
  if (stopRequested()) return Desktop{};
  std::fprintf(stderr, "rollimar: no desktop picture (%s); showing a built-in picture\n", reason.c_str());
  return Desktop{BuiltInPicture(display, target.colormap, target.format.frame, std::min(target.width, 1024),
                                std::min(target.height, 768)),
                 PictureSource::BuiltIn};
}

}  // namespace rollimar::x11
