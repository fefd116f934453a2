// The capture rules: which source gives the desktop picture for a target,
// and what falls back to what. Under the daemon its image helper paints the
// desktop it saved onto the window, which is read back; the screen is read
// with XGetImage of the root under the window. A window inside another
// program's window (the MATE screen saver's for its themes, the X11 daemon's
// settings preview, a locker's) has that program's window in front of the
// desktop, which the helper and the screen would give: there the desktop's
// published wallpaper is read first.
#include "capture.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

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
  // The root has no parent at all.
  return !trap.Failed() && asked != 0 && parent != root && parent != None;
}

// One capture: the sources in the order the rules give, each tried at most
// once, and why the last one failed.
class Capture {
 public:
  Capture(Display* display, const Target& target, const PixelRect& area, bool (*stopRequested)())
      : display_(display), target_(target), area_(area), stopRequested_(stopRequested) {}

  Desktop Run(const std::string& searchPath) {
    const bool inside = !target_.own && InsideAnotherWindow(display_, target_.window);
    if (inside) {
      if (auto desktop = FromWallpaper()) return std::move(*desktop);
    }
    if (target_.daemonWindow) {
      if (auto desktop = FromHelper(searchPath)) return std::move(*desktop);
      // A stop while the helper ran: the daemon may have freed the window's
      // colormap already, so nothing more is asked of the server.
      if (stopRequested_()) return Desktop{};
      if (!WindowExists(display_, target_.window)) return Desktop{{}, PictureSource::BuiltIn, true};
    } else if (inside) {
      // The screen there shows the other program's window, not the desktop.
      reason_ = "a window inside another program's window shows the published wallpaper, and there is none";
    } else if (auto desktop = FromScreen()) {
      return std::move(*desktop);
    }
    return Fallback();
  }

 private:
  std::optional<Desktop> FromWallpaper() {
    if (wallpaperTried_) return std::nullopt;
    wallpaperTried_ = true;
    ImagePtr image = ReadWallpaper(display_, target_, area_);
    if (!image) return std::nullopt;
    return Desktop{SnapshotFromImage(display_, *image, DefaultColormapOfScreen(target_.screen), target_),
                   PictureSource::Wallpaper};
  }

  // The daemon has blanked the screen already: its helper knows the
  // desktop it saved.
  std::optional<Desktop> FromHelper(const std::string& searchPath) {
    const std::string helper = FindImageHelper(searchPath);
    if (helper.empty()) {
      reason_ = std::string("the daemon's image helper ") + kImageHelperName + " is not installed";
      return std::nullopt;
    }
    if (!RunImageHelper(helper, display_, target_.window, stopRequested_)) {
      reason_ = helper + " gave no picture";
      return std::nullopt;
    }
    ImagePtr image = ReadImage(display_, target_.window, area_.left, area_.top, area_.width, area_.height);
    if (!image) {
      reason_ = "the window the helper painted cannot be read";
      return std::nullopt;
    }
    Desktop desktop{SnapshotFromImage(display_, *image, target_.colormap, target_), PictureSource::Helper};
    if (!OneFlatColour(desktop.snapshot)) return desktop;
    reason_ = helper + " gave one flat colour";
    return std::nullopt;
  }

  // The part of the screen the window covers, read from the root of the
  // window's own screen.
  std::optional<Desktop> FromScreen() {
    const int x0 = std::max(target_.rootX + area_.left, 0);
    const int y0 = std::max(target_.rootY + area_.top, 0);
    const int x1 = std::min(target_.rootX + area_.left + area_.width, WidthOfScreen(target_.screen));
    const int y1 = std::min(target_.rootY + area_.top + area_.height, HeightOfScreen(target_.screen));
    if (x1 <= x0 || y1 <= y0) {
      reason_ = "the window lies off the screen";
      return std::nullopt;
    }
    ImagePtr image = ReadImage(display_, RootWindowOfScreen(target_.screen), x0, y0, x1 - x0, y1 - y0);
    if (!image) {
      reason_ = "the server does not let the screen be read";
      return std::nullopt;
    }
    Desktop desktop{SnapshotFromImage(display_, *image, DefaultColormapOfScreen(target_.screen), target_),
                    PictureSource::Screen};
    // Under our own window lies the desktop, whatever its colours; under a
    // foreign window one colour is that window's own.
    if (target_.own || !OneFlatColour(desktop.snapshot)) return desktop;
    reason_ = "the screen under the window is one flat colour";
    return std::nullopt;
  }

  Desktop Fallback() {
    if (!target_.own) {
      if (auto desktop = FromWallpaper()) return std::move(*desktop);
    }
    std::fprintf(stderr, "rollimar: no desktop picture (%s); showing a built-in picture\n", reason_.c_str());
    return Desktop{BuiltInPicture(display_, target_.colormap, target_.format.frame, std::min(area_.width, 1024),
                                  std::min(area_.height, 768)),
                   PictureSource::BuiltIn};
  }

  Display* display_;
  const Target& target_;
  PixelRect area_;
  bool (*stopRequested_)();
  bool wallpaperTried_ = false;
  std::string reason_;
};

}  // namespace

Desktop CaptureDesktop(Display* display, const Target& target, const PixelRect& area, const std::string& searchPath,
                       bool (*stopRequested)()) {
  return Capture(display, target, area, stopRequested).Run(searchPath);
}

}  // namespace rollimar::x11
