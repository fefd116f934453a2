// Filling the window's black.
#include "window_black.h"

#include <utility>

namespace rollimar::x11 {

namespace {

// A 32-bit window carries alpha: its black is opaque.
constexpr unsigned long kOpaqueBlack = 0xFF000000ul;

}  // namespace

WindowBlack::WindowBlack(Display* display, const Target& target)
    : display_(display), window_(target.window), gc_(display, XCreateGC(display, target.window, 0, nullptr)) {
  // The screen's black pixel may have zero alpha bits, and a compositor would then show a 32-bit
  // window as transparent there.
  XSetForeground(display_, gc_.get(), target.format.depth == 32 ? kOpaqueBlack : BlackPixelOfScreen(target.screen));
  XSetGraphicsExposures(display_, gc_.get(), False);
}

void WindowBlack::Fill(const std::vector<PixelRect>& pieces) const {
  std::vector<XRectangle> rectangles;
  for (const PixelRect& piece : pieces) {
    // X rectangles carry 16-bit positions and sizes, so the pieces must lie within that range.
    rectangles.push_back(XRectangle{static_cast<short>(piece.left), static_cast<short>(piece.top),
                                    static_cast<unsigned short>(piece.width),
                                    static_cast<unsigned short>(piece.height)});
  }
  if (!rectangles.empty()) {
    XFillRectangles(display_, window_, gc_.get(), rectangles.data(), static_cast<int>(rectangles.size()));
  }
}

std::vector<PixelRect> OutsideMonitors(const std::vector<MonitorShow>& shows, int32_t windowWidth,
                                       int32_t windowHeight) {
  // Starts with the whole window and lets each monitor cut what is left. In a 3200 x 1080 window,
  // a 1920 x 1080 monitor at the left leaves 1280 x 1080 at x 1920; a 1280 x 1024 monitor there
  // leaves a strip 56 high at y 1024. Without monitors the whole window remains.
  std::vector<PixelRect> left{PixelRect{0, 0, windowWidth, windowHeight}};
  for (const MonitorShow& show : shows) {
    std::vector<PixelRect> next;
    for (const PixelRect& piece : left) {
      for (const PixelRect& part : AreaOutside(piece, show.monitor)) next.push_back(part);
    }
    left = std::move(next);
  }
  return left;
}

}  // namespace rollimar::x11
