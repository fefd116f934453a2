// The figure's glyphs are drawn by the server into a one-bit pixmap, read
// back once per text and then copied into each frame as ink on a white cell.
#include "figure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "x_errors.h"

namespace rollimar::x11 {

namespace {
constexpr int32_t kFigureLeft = 2;
constexpr int32_t kFigureTop = 2;
}  // namespace

FigureDrawer::FigureDrawer(Display* display, Window window, uint16_t white, uint16_t black)
    : display_(display), window_(window), white_(white), black_(black) {
  font_ = XLoadQueryFont(display_, "fixed");
  if (font_ == nullptr) std::fprintf(stderr, "rollimar: the server has no font \"fixed\"; no frame-rate figure\n");
}

FigureDrawer::~FigureDrawer() {
  if (font_ != nullptr) XFreeFont(display_, font_);
}

void FigureDrawer::Rasterize(const std::string& text) {
  text_ = text;
  width_ = XTextWidth(font_, text.c_str(), static_cast<int>(text.size()));
  height_ = font_->ascent + font_->descent;
  ink_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  if (width_ <= 0 || height_ <= 0) return;
  // The window may go away at any time; then nothing is drawn.
  ErrorTrap trap(display_);
  UniquePixmap pixmap(
      display_, XCreatePixmap(display_, window_, static_cast<unsigned>(width_), static_cast<unsigned>(height_), 1));
  XGCValues values{};
  values.font = font_->fid;
  values.foreground = 0;
  values.background = 0;
  UniqueGc gc(display_, XCreateGC(display_, pixmap.get(), GCFont | GCForeground | GCBackground, &values));
  XFillRectangle(display_, pixmap.get(), gc.get(), 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
  XSetForeground(display_, gc.get(), 1);
  XDrawString(display_, pixmap.get(), gc.get(), 0, font_->ascent, text.c_str(), static_cast<int>(text.size()));
  ImagePtr image(XGetImage(display_, pixmap.get(), 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                           1, XYPixmap));
  if (!image || trap.Failed()) return;
  for (int32_t y = 0; y < height_; ++y) {
    for (int32_t x = 0; x < width_; ++x) {
      ink_[static_cast<std::size_t>(y * width_ + x)] = XGetPixel(image.get(), x, y) != 0 ? 1 : 0;
    }
  }
}

void FigureDrawer::Draw(const std::string& text, const FrameView& frame) {
  if (font_ == nullptr) return;
  if (text != text_) Rasterize(text);
  const int32_t rows = std::min(height_, frame.height - kFigureTop);
  const int32_t columns = std::min(width_, frame.width - kFigureLeft);
  for (int32_t y = 0; y < rows; ++y) {
    uint8_t* out = frame.pixels + (kFigureTop + y) * frame.stride;
    for (int32_t x = 0; x < columns; ++x) {
      const uint16_t value = ink_[static_cast<std::size_t>(y * width_ + x)] != 0 ? black_ : white_;
      if (frame.format == PixelFormat::pf8bit) {
        out[kFigureLeft + x] = static_cast<uint8_t>(value);
      } else {
        std::memcpy(out + 2 * (kFigureLeft + x), &value, sizeof value);
      }
    }
  }
}

}  // namespace rollimar::x11
