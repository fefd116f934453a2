// The frame-rate figure in the server's "fixed" font, put into the frame
// where and as the core's frame_figure.h says.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame_figure.h"
#include "pixel_format.h"
#include "x_handles.h"

namespace rollimar::x11 {

class FigureDrawer {
 public:
  // For frames in `format`: a pf8bit frame holds the server's own pixels of
  // the window's screen, so the cell and the text take that screen's white and
  // black.
  FigureDrawer(Display* display, Window window, PixelFormat format, Screen* screen);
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
  uint16_t cell_;
  uint16_t ink_;
  XFontStruct* font_ = nullptr;
  std::string text_;
  FigureMask mask_;
};

}  // namespace rollimar::x11
