// An image in the screen's format on its way to the server: its pixels in a
// segment shared with the server (MIT-SHM) or in our own memory, put with
// XShmPutImage or plain XPutImage. Both presenters move their pictures
// through it.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>

#include "presentation.h"
#include "target.h"
#include "x_handles.h"

namespace rollimar::x11 {

// Whether shared images can go to this server: it has MIT-SHM and reads our
// byte order.
bool ServerSharesMemory(Display* display);

// `depth` is that of the drawable the image goes to (a 32-bit window, or the
// 24-bit frame pixmap the server enlarges from).
class ImageBuffer {
 public:
  ImageBuffer(Display* display, Visual* visual, const VisualFormat& format, int depth, int32_t width, int32_t height,
              bool trySharedMemory);
  ~ImageBuffer();
  ImageBuffer(const ImageBuffer&) = delete;
  ImageBuffer& operator=(const ImageBuffer&) = delete;

  ScreenView View() const;
  bool Shared() const noexcept { return segment_ != nullptr; }
  // Copies the part (x, y, width, height) of the image to (toX, toY).
  void Put(Drawable drawable, GC gc, int32_t x, int32_t y, int32_t toX, int32_t toY, int32_t width,
           int32_t height) const;
  // A 32-bit window carries alpha: the top-left width x height of what goes
  // there is made opaque.
  void MakeOpaque(int32_t width, int32_t height) const;

 private:
  Display* display_;
  ScreenFormat screenFormat_;
  std::unique_ptr<SharedSegment> segment_;
  ImagePtr image_;
};

}  // namespace rollimar::x11
