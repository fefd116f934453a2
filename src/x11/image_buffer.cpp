// Making, filling and putting the images of the presenters.
#include "image_buffer.h"

#include <X11/extensions/XShm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace rollimar::x11 {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

}  // namespace

bool ServerSharesMemory(Display* display) {
  // Shared images are laid out in our byte order; the server must read them so.
  return XShmQueryExtension(display) && ImageByteOrder(display) == LSBFirst;
}

ImageBuffer::ImageBuffer(Display* display, Visual* visual, const VisualFormat& format, int depth, int32_t width,
                         int32_t height, bool trySharedMemory)
    : display_(display), screenFormat_(format.screen) {
  const auto w = static_cast<unsigned>(width);
  const auto h = static_cast<unsigned>(height);
  if (trySharedMemory) {
    auto segment = std::make_unique<SharedSegment>();
    XImage* image =
        XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, segment->Info(), w, h);
    if (image != nullptr) {
      ImagePtr owned(image);
      const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * h;
      if (segment->Create(display, bytes)) {
        image->data = segment->Data();
        if (segment->AttachToServer()) {
          segment_ = std::move(segment);
          image_ = std::move(owned);
          return;
        }
      }
      image->data = nullptr;
    }
  }
  // Xlib pads the rows to the server's scanline unit itself (bytes_per_line
  // 0); the pixels are ours to allocate then.
  image_.reset(
      XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, w, h, BitmapPad(display), 0));
  if (!image_) {
    throw std::runtime_error("the X server cannot take an image of " + std::to_string(width) + "x" +
                             std::to_string(height) + " at depth " + std::to_string(depth));
  }
  const std::size_t bytes = static_cast<std::size_t>(image_->bytes_per_line) * h;
  image_->data = static_cast<char*>(std::calloc(std::max<std::size_t>(bytes, 1), 1));
  if (image_->data == nullptr) {
    throw std::runtime_error("no memory for an image of " + std::to_string(width) + "x" + std::to_string(height) +
                             " (" + std::to_string(bytes >> 20) + " MB)");
  }
  // Our pixels are in this machine's order; Xlib converts where the server's differs.
  image_->byte_order = LSBFirst;
}

ImageBuffer::~ImageBuffer() {
  // The segment has its own owner; XDestroyImage must not free it.
  if (segment_ && image_) image_->data = nullptr;
}

ScreenView ImageBuffer::View() const {
  return ScreenView{reinterpret_cast<uint8_t*>(image_->data), image_->bytes_per_line, image_->width, image_->height,
                    screenFormat_};
}

void ImageBuffer::Put(Drawable drawable, GC gc, int32_t x, int32_t y, int32_t toX, int32_t toY, int32_t width,
                      int32_t height) const {
  if (segment_) {
    XShmPutImage(display_, drawable, gc, image_.get(), x, y, toX, toY, static_cast<unsigned>(width),
                 static_cast<unsigned>(height), False);
  } else {
    XPutImage(display_, drawable, gc, image_.get(), x, y, toX, toY, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
  }
}

void ImageBuffer::MakeOpaque(int32_t width, int32_t height) const {
  const ScreenView view = View();
  for (int32_t y = 0; y < height; ++y) {
    auto* row = view.pixels + y * view.stride;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t pixel;
      std::memcpy(&pixel, row + 4 * x, sizeof pixel);
      pixel |= kOpaque;
      std::memcpy(row + 4 * x, &pixel, sizeof pixel);
    }
  }
}

}  // namespace rollimar::x11
