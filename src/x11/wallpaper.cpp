// Finding the published wallpaper pixmap and reading it.
#include "wallpaper.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <optional>

#include "snapshot.h"
#include "x_errors.h"

namespace rollimar::x11 {

namespace {

struct Published {
  Pixmap pixmap = None;
  int width = 0;
  int height = 0;
  int depth = 0;
};

// The pixmap a root property names, if it still exists: it can be gone
// already, or the property can hold anything.
std::optional<Published> PublishedPixmap(Display* display, Window root, const char* name) {
  const Atom property = XInternAtom(display, name, True);
  if (property == None) return std::nullopt;
  ErrorTrap trap(display);
  Pixmap pixmap = None;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, root, property, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    // Format-32 data come as an array of long.
    if (type == XA_PIXMAP && format == 32 && count == 1) pixmap = *reinterpret_cast<const unsigned long*>(data);
    XFree(data);
  }
  if (pixmap == None) return std::nullopt;
  Window pixmapRoot = 0;
  int x = 0;
  int y = 0;
  unsigned int width = 0;
  unsigned int height = 0;
  unsigned int border = 0;
  unsigned int depth = 0;
  if (XGetGeometry(display, pixmap, &pixmapRoot, &x, &y, &width, &height, &border, &depth) == 0 || trap.Failed()) {
    return std::nullopt;
  }
  return Published{pixmap, static_cast<int>(width), static_cast<int>(height), static_cast<int>(depth)};
}

// The part of the wallpaper under the window.
ImagePtr ReadUnderWindow(Display* display, const Published& wallpaper, const Target& target, const PixelRect& area) {
  const int left = target.rootX + area.left;
  const int top = target.rootY + area.top;
  int x0 = std::clamp(left, 0, wallpaper.width);
  int y0 = std::clamp(top, 0, wallpaper.height);
  int x1 = std::clamp(left + area.width, 0, wallpaper.width);
  int y1 = std::clamp(top + area.height, 0, wallpaper.height);
  if (x1 <= x0 || y1 <= y0) {
    // Not placed yet (the preferences' preview starts its program on a
    // 1x1 window off the screen, then lays it out): the whole wallpaper.
    x0 = y0 = 0;
    x1 = wallpaper.width;
    y1 = wallpaper.height;
  }
  return ReadImage(display, wallpaper.pixmap, x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

ImagePtr ReadWallpaper(Display* display, const Target& target, const PixelRect& area) {
  XWindowAttributes window{};
  {
    ErrorTrap trap(display);
    if (XGetWindowAttributes(display, target.window, &window) == 0 || trap.Failed()) return nullptr;
  }
  for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
    const std::optional<Published> wallpaper = PublishedPixmap(display, window.root, name);
    if (!wallpaper || wallpaper->depth != window.depth) continue;
    if (ImagePtr image = ReadUnderWindow(display, *wallpaper, target, area)) {
      // A pixmap has no visual, so its image comes without colour masks: the
      // wallpaper is drawn in the root's visual, whose masks it takes.
      const Visual* visual = DefaultVisualOfScreen(window.screen);
      if (image->red_mask == 0 && image->green_mask == 0 && image->blue_mask == 0 && visual->c_class == TrueColor) {
        image->red_mask = visual->red_mask;
        image->green_mask = visual->green_mask;
        image->blue_mask = visual->blue_mask;
      }
      return image;
    }
  }
  return nullptr;
}

}  // namespace rollimar::x11
