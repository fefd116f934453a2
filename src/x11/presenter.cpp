// The presentation on X. Frame pixels are converted to the screen's format
// by the core's presentation model; what is left here is moving images to
// the server and, where RENDER enlarges exactly like the core, letting the
// server do the enlarging, which keeps the per-frame work at the frame's size.
#include "presenter.h"

#include <X11/extensions/Xrender.h>

#include <algorithm>
#include <array>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "enlarge.h"
#include "x_errors.h"

namespace rollimar::x11 {

namespace {

// Asked once by the Presenter, which passes the answer to each ImageBuffer it makes; false means
// plain images sent with XPutImage.
bool ServerSharesMemory(Display* display) {
  // Shared images are laid out in our byte order; the server must read them so.
  return XShmQueryExtension(display) && ImageByteOrder(display) == LSBFirst;
}

// The top byte of a 32-bit pixel, its alpha, fully set: 0x00102030 | kOpaque is 0xFF102030.
constexpr uint32_t kOpaque = 0xFF000000u;

}  // namespace

// Tries a shared segment first and falls back to ordinary memory if any step of that fails.
// segment_ is set only once the server has attached, so a non-null segment_ is what tells Put and
// the destructor which kind of image this is. Throws std::runtime_error when the plain image
// cannot be made either.
ImageBuffer::ImageBuffer(Display* display, Visual* visual, const VisualFormat& format, int depth, int32_t width,
                         int32_t height, bool trySharedMemory)
    : display_(display), screenFormat_(format.screen) {
  const auto w = static_cast<unsigned>(width);
  const auto h = static_cast<unsigned>(height);
  if (trySharedMemory) {
    // XShmCreateImage keeps the pointer to the segment's info inside the image, so the segment has
    // to live as long as the image does. That is why both move into members together.
    auto segment = std::make_unique<SharedSegment>();
    XImage* image =
        XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, segment->Info(), w, h);
    if (image != nullptr) {
      ImagePtr owned(image);
      // The size can be known only now, as Xlib chooses the row length: 3200 bytes per line and
      // 600 rows need 1,920,000 bytes.
      const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * h;
      if (segment->Create(display, bytes)) {
        image->data = segment->Data();
        if (segment->AttachToServer()) {
          segment_ = std::move(segment);
          image_ = std::move(owned);
          return;
        }
      }
      // Failure to create and failure to attach both come here. The memory belongs to the segment,
      // so the image lets go of it before `owned` destroys the image.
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
  // Allocated with calloc because XDestroyImage releases the data with free. At least one byte is
  // asked for, since calloc may return null for zero bytes and that would be mistaken for lack of
  // memory.
  image_->data = static_cast<char*>(std::calloc(std::max<std::size_t>(bytes, 1), 1));
  if (image_->data == nullptr) {
    throw std::runtime_error("no memory for an image of " + std::to_string(width) + "x" + std::to_string(height) +
                             " (" + std::to_string(bytes >> 20) + " MB)");
  }
  // Our pixels are in this machine's order; Xlib converts where the server's differs.
  image_->byte_order = LSBFirst;
}

// Without a segment the data pointer stays in place, and the calloc block goes together with the
// image.
ImageBuffer::~ImageBuffer() {
  // The segment has its own owner; XDestroyImage must not free it.
  if (segment_ && image_) image_->data = nullptr;
}

// The view borrows the image's memory: what is written through it is what the next Put sends, and
// it must not outlive this buffer.
ScreenView ImageBuffer::View() const {
  return ScreenView{reinterpret_cast<uint8_t*>(image_->data), image_->bytes_per_line, image_->width, image_->height,
                    screenFormat_};
}

// (x, y) is the corner within the image, (toX, toY) the corner on the drawable. X demands that
// image, drawable and GC agree in depth. The False asks for no completion event, so none turns up
// in the event loop.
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

// Settles once how frames are shown, and with it the image's size. Windowed frames and server
// enlarging need an image of the frame's size; enlarging here needs one of the screen's. For a
// 640x480 frame on a 1920x1080 screen that is 307,200 pixels sent per frame against 2,073,600.
Presenter::Presenter(Display* display, const Target& target, const PresentationSetup& setup, bool serverMayEnlarge)
    : display_(display),
      window_(target.window),
      windowHasAlpha_(target.format.depth == 32),
      setup_(setup),
      sharedMemory_(ServerSharesMemory(display)),
      gc_(display, XCreateGC(display, target.window, 0, nullptr)),
      black_(windowHasAlpha_ ? kOpaque : BlackPixelOfScreen(target.screen)) {
  // The foreground matters only to FillBlackAround. On a depth-32 window black needs its alpha set
  // too, hence kOpaque there instead of the screen's black pixel.
  XSetForeground(display_, gc_.get(), black_);
  XSetGraphicsExposures(display_, gc_.get(), False);
  if (!setup.stretched) {
    image_ = std::make_unique<ImageBuffer>(display, target.visual, target.format, target.format.depth, setup.frameWidth,
                                           setup.frameHeight, sharedMemory_);
    return;
  }
  // A palette frame stays with our own enlarging: RENDER would pass its
  // indices through colours and back.
  if (serverMayEnlarge) serverEnlarger_ = ServerEnlarger::Make(display, target, setup.frameWidth, setup.frameHeight);
  // Make may give nothing even when the server was allowed to enlarge; the code then carries on to
  // the composer below.
  if (serverEnlarger_) {
    image_ = std::make_unique<ImageBuffer>(display, target.visual, target.format, FramePixmapDepth(target.format),
                                           setup.frameWidth, setup.frameHeight, sharedMemory_);
    // A GC serves only drawables of the depth it was made for, and the frame pixmap's depth may
    // differ from the window's, so the pixmap gets its own.
    frameGc_ = UniqueGc(display, XCreateGC(display, serverEnlarger_->FramePixmap(), 0, nullptr));
    scaling_ = Scaling::Server;
    return;
  }
  composer_.emplace(setup);
  image_ = std::make_unique<ImageBuffer>(display, target.visual, target.format, target.format.depth, setup.screenWidth,
                                         setup.screenHeight, sharedMemory_);
  scaling_ = Scaling::Client;
}

bool Presenter::SharedMemory() const noexcept { return image_ && image_->Shared(); }

// Reads, for example, "enlarged by the server (RENDER, in 4 pieces), MIT-SHM". serverEnlarger_ is
// touched only under Scaling::Server, which the constructor sets only when there is one.
std::string Presenter::Description() const {
  std::string text = !setup_.stretched ? "windowed frame"
                     : scaling_ == Scaling::Server
                         ? "enlarged by the server (RENDER, in " + std::to_string(serverEnlarger_->Pieces()) +
                               (serverEnlarger_->Pieces() == 1 ? " piece)" : " pieces)")
                         : "enlarged here";
  text += SharedMemory() ? ", MIT-SHM" : ", XPutImage";
  return text;
}

// Must run while lastPlace_ still holds the previous frame's place, as the black pieces follow
// from the old place and the new one together. They go out in a single request, and none is sent
// when there is nothing to blacken.
void Presenter::FillBlackAround(const PixelRect& now) {
  std::vector<XRectangle> pieces;
  for (const PixelRect& piece : BlackAround(lastPlace_, now, setup_.screenWidth, setup_.screenHeight)) {
    pieces.push_back(XRectangle{static_cast<short>(piece.left), static_cast<short>(piece.top),
                                static_cast<unsigned short>(piece.width), static_cast<unsigned short>(piece.height)});
  }
  if (!pieces.empty()) XFillRectangles(display_, window_, gc_.get(), pieces.data(), static_cast<int>(pieces.size()));
}

// Sets the alpha of the image's first `width` by `height` pixels, and returns at once for windows
// of other depths. It has to come after the pixels are written and before Put. Rows advance by the
// stride, which may be longer than 4 * width.
void Presenter::MakeOpaque(int32_t width, int32_t height) const {
  if (!windowHasAlpha_) return;
  const ScreenView view = image_->View();
  for (int32_t y = 0; y < height; ++y) {
    auto* row = view.pixels + y * view.stride;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t pixel;
      // Copied through memcpy because the row is a byte pointer, which promises neither the
      // alignment nor the type of a uint32_t.
      std::memcpy(&pixel, row + 4 * x, sizeof pixel);
      pixel |= kOpaque;
      std::memcpy(row + 4 * x, &pixel, sizeof pixel);
    }
  }
}

void Presenter::Present(const FrameView& frame, const FramePlacement& placement) {
  const ScreenView view = image_->View();
  if (!setup_.stretched) {
    ConvertFrame(setup_, frame, view);
    MakeOpaque(frame.width, frame.height);
    const PixelRect now{placement.left, placement.top, frame.width, frame.height};
    FillBlackAround(now);
    image_->Put(window_, gc_.get(), 0, 0, now.left, now.top, now.width, now.height);
    // Stored last, so that the next frame's FillBlackAround starts from where this one was drawn.
    lastPlace_ = now;
    return;
  }
  if (scaling_ == Scaling::Server) {
    ConvertFrame(setup_, frame, view);
    // The frame goes to the pixmap at its own size first; Enlarge draws from there, so the two
    // calls cannot change places.
    image_->Put(serverEnlarger_->FramePixmap(), frameGc_.get(), 0, 0, 0, 0, frame.width, frame.height);
    serverEnlarger_->Enlarge();
    return;
  }
  composer_->Compose(frame, placement, view);
  MakeOpaque(setup_.screenWidth, setup_.screenHeight);
  image_->Put(window_, gc_.get(), 0, 0, 0, 0, setup_.screenWidth, setup_.screenHeight);
}

}  // namespace rollimar::x11
