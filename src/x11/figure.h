// The frame-rate figure drawn into the frame at (2, 2) before it is shown,
// so that it is stretched with the frame or travels with it: dark text on an
// opaque white cell in the server's "fixed" font.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pixel_format.h"
#include "x_handles.h"

namespace rollimar::x11 {

class FigureDrawer {
 public:
  // `white` and `black` are the frame's pixel values for the cell and the text.
  FigureDrawer(Display* display, Window window, uint16_t white, uint16_t black);
  ~FigureDrawer();
  FigureDrawer(const FigureDrawer&) = delete;
  FigureDrawer& operator=(const FigureDrawer&) = delete;

  // Draws the text into the frame; the glyphs are asked of the server only
  // when the text changes.
  void Draw(const std::string& text, const FrameView& frame);

 private:
  void Rasterize(const std::string& text);

  Display* display_;
  Window window_;
  uint16_t white_;
  uint16_t black_;
  XFontStruct* font_ = nullptr;
  std::string text_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint8_t> ink_;  // 1 where the text is drawn
};

}  // namespace rollimar::x11
