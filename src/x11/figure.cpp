// The figure's glyphs are drawn by the server into a one-bit pixmap, read
// back once per text and then copied into each frame as ink on a white cell.
#include "figure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "x_errors.h"

namespace rollimar::x11 {

// Both colours are fixed here for the drawer's lifetime, in the frame's own 16-bit form. A missing
// font is not fatal: font_ stays null and Draw then leaves every frame untouched.
FigureDrawer::FigureDrawer(Display* display, Window window, PixelFormat format, Screen* screen)
    : display_(display),
      window_(window),
      cell_(format == PixelFormat::pf8bit ? static_cast<uint16_t>(WhitePixelOfScreen(screen))
                                          : Rgb565FromXrgb(kFigureCellXrgb)),
      ink_(format == PixelFormat::pf8bit ? static_cast<uint16_t>(BlackPixelOfScreen(screen))
                                         : Rgb565FromXrgb(kFigureInkXrgb)) {
  font_ = XLoadQueryFont(display_, "fixed");
  if (font_ == nullptr) std::fprintf(stderr, "rollimar: the server has no font \"fixed\"; no frame-rate figure\n");
}

// The font is freed through display_, so the connection must still be open here.
FigureDrawer::~FigureDrawer() {
  if (font_ != nullptr) XFreeFont(display_, font_);
}

// Needs a loaded font; Draw checks that before calling.
void FigureDrawer::Rasterize(const std::string& text) {
  // Stored before any drawing, so a failed attempt is not repeated each frame but only once the
  // text changes.
  text_ = text;
  const int32_t width = XTextWidth(font_, text.c_str(), static_cast<int>(text.size()));
  const int32_t height = font_->ascent + font_->descent;
  mask_ = FigureMask{std::max(width, 0), std::max(height, 0), {}};
  // All zeros first: each early return below leaves a mask of matching size without ink.
  mask_.ink.assign(static_cast<std::size_t>(mask_.width) * static_cast<std::size_t>(mask_.height), 0);
  // X refuses a pixmap with a zero side.
  if (width <= 0 || height <= 0) return;
  // The window may go away at any time; then nothing is drawn.
  ErrorTrap trap(display_);
  UniquePixmap pixmap(display_,
                      XCreatePixmap(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height), 1));
  XGCValues values{};
  values.font = font_->fid;
  values.foreground = 0;
  values.background = 0;
  UniqueGc gc(display_, XCreateGC(display_, pixmap.get(), GCFont | GCForeground | GCBackground, &values));
  // A new pixmap's contents are undefined, so it is cleared before the glyphs set bits to 1.
  XFillRectangle(display_, pixmap.get(), gc.get(), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSetForeground(display_, gc.get(), 1);
  // The y given is the baseline: with ascent 11 and descent 2, glyphs fill rows 0 to 12.
  XDrawString(display_, pixmap.get(), gc.get(), 0, font_->ascent, text.c_str(), static_cast<int>(text.size()));
  ImagePtr image(XGetImage(display_, pixmap.get(), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 1,
                           XYPixmap));
  // XGetImage waits for its reply, so errors from the requests above have arrived by now.
  if (!image || trap.Failed()) return;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Rows lie end to end without padding: at width 30, x 4 in row 2 is index 64.
      mask_.ink[static_cast<std::size_t>(y * width + x)] = XGetPixel(image.get(), x, y) != 0 ? 1 : 0;
    }
  }
}

void FigureDrawer::Draw(const std::string& text, const FrameView& frame) {
  if (font_ == nullptr) return;
  if (text != text_) Rasterize(text);
  DrawFigure(mask_, ink_, cell_, frame);
}

}  // namespace rollimar::x11
