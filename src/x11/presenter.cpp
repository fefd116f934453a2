// The presentation on X. Frame pixels are converted to the screen's format
// by the core's presentation model; what is left here is moving images to
// the server and, where RENDER enlarges exactly like the core, letting the
// server do the enlarging, which keeps the per-frame work at the frame's size.
#include "presenter.h"

#include <X11/extensions/Xrender.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "enlarge.h"
#include "x_errors.h"

namespace rollimar::x11 {

namespace {

bool ServerSharesMemory(Display* display) {
  // Shared images are laid out in our byte order; the server must read them so.
  return XShmQueryExtension(display) && ImageByteOrder(display) == LSBFirst;
}

bool HasRender(Display* display) {
  int event = 0;
  int error = 0;
  return XRenderQueryExtension(display, &event, &error) != 0;
}

// Frame pixmaps of 32-bit windows (which carry alpha) are plain 24-bit
// colour, so RENDER makes the window's pixels opaque.
int PixmapDepth(const VisualFormat& format) { return format.depth == 32 ? 24 : format.depth; }

XRenderPictFormat* PixmapPictureFormat(Display* display, Visual* visual, const VisualFormat& format) {
  if (format.depth == 32) return XRenderFindStandardFormat(display, PictStandardRGB24);
  return XRenderFindVisualFormat(display, visual);
}

void SetScale(Display* display, Picture picture, int32_t scaleX, int32_t scaleY) {
  XTransform transform{};
  transform.matrix[0][0] = scaleX;
  transform.matrix[1][1] = scaleY;
  transform.matrix[2][2] = XDoubleToFixed(1.0);
  XRenderSetPictureTransform(display, picture, &transform);
  XRenderSetPictureFilter(display, picture, FilterNearest, nullptr, 0);
}

void WritePixel(const ScreenView& view, int32_t x, int32_t y, uint32_t value) {
  uint8_t* row = view.pixels + y * view.stride;
  if (view.format == ScreenFormat::Xrgb8888) {
    std::memcpy(row + 4 * x, &value, 4);
  } else {
    const auto value16 = static_cast<uint16_t>(value);
    std::memcpy(row + 2 * x, &value16, 2);
  }
}

// The 16.16 scale factors worth trying for one axis: the nearest to the
// ratio first, then its neighbours.
std::array<int32_t, 3> ScaleCandidates(int32_t frameLength, int32_t windowLength) {
  const int64_t numerator = int64_t{frameLength} << 16;
  const auto nearest = static_cast<int32_t>((2 * numerator + windowLength) / (2 * int64_t{windowLength}));
  return {nearest, nearest - 1, nearest + 1};
}

// Which axes of a RENDER enlargement with these scales give the core's map.
struct AxisMatch {
  bool columns = false;
  bool rows = false;
};

AxisMatch CheckRenderAxes(Display* display, Window window, Visual* visual, const VisualFormat& format,
                          int32_t frameWidth, int32_t frameHeight, int32_t windowWidth, int32_t windowHeight,
                          int32_t scaleX, int32_t scaleY) {
  AxisMatch match;
  XRenderPictFormat* pictureFormat = PixmapPictureFormat(display, visual, format);
  if (pictureFormat == nullptr) return match;
  const int depth = PixmapDepth(format);
  ErrorTrap trap(display);
  // Row 0 holds each pixel's column, column 0 each pixel's row; a strip one
  // pixel high (wide) then shows which frame column (row) each window
  // column (row) takes.
  ImageBuffer pattern(display, visual, format, frameWidth, frameHeight, false);
  const ScreenView view = pattern.View();
  for (int32_t x = 0; x < frameWidth; ++x) WritePixel(view, x, 0, static_cast<uint32_t>(x));
  for (int32_t y = 0; y < frameHeight; ++y) WritePixel(view, 0, y, static_cast<uint32_t>(y));
  UniquePixmap source(display, XCreatePixmap(display, window, static_cast<unsigned>(frameWidth),
                                             static_cast<unsigned>(frameHeight), static_cast<unsigned>(depth)));
  UniqueGc gc(display, XCreateGC(display, source.get(), 0, nullptr));
  pattern.Put(source.get(), gc.get(), 0, 0, 0, 0, frameWidth, frameHeight);
  UniquePicture sourcePicture(display, XRenderCreatePicture(display, source.get(), pictureFormat, 0, nullptr));
  SetScale(display, sourcePicture.get(), scaleX, scaleY);

  const auto strip = [&](int32_t width, int32_t height) -> ImagePtr {
    UniquePixmap pixmap(display, XCreatePixmap(display, window, static_cast<unsigned>(width),
                                               static_cast<unsigned>(height), static_cast<unsigned>(depth)));
    UniquePicture picture(display, XRenderCreatePicture(display, pixmap.get(), pictureFormat, 0, nullptr));
    XRenderComposite(display, PictOpSrc, sourcePicture.get(), None, picture.get(), 0, 0, 0, 0, 0, 0,
                     static_cast<unsigned>(width), static_cast<unsigned>(height));
    return ImagePtr(XGetImage(display, pixmap.get(), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap));
  };
  ImagePtr columns = strip(windowWidth, 1);
  ImagePtr rows = strip(1, windowHeight);
  if (trap.Failed() || !columns || !rows) return match;
  match.columns = true;
  for (int32_t x = 0; x < windowWidth && match.columns; ++x) {
    match.columns = XGetPixel(columns.get(), x, 0) ==
                    static_cast<unsigned long>(EnlargedSourceIndex(x, frameWidth, windowWidth));
  }
  match.rows = true;
  for (int32_t y = 0; y < windowHeight && match.rows; ++y) {
    match.rows = XGetPixel(rows.get(), 0, y) ==
                 static_cast<unsigned long>(EnlargedSourceIndex(y, frameHeight, windowHeight));
  }
  return match;
}

}  // namespace

ImageBuffer::ImageBuffer(Display* display, Visual* visual, const VisualFormat& format, int32_t width,
                         int32_t height, bool trySharedMemory)
    : display_(display), screenFormat_(format.screen) {
  const int depth = PixmapDepth(format);
  const auto w = static_cast<unsigned>(width);
  const auto h = static_cast<unsigned>(height);
  if (trySharedMemory) {
    auto segment = std::make_unique<SharedSegment>();
    XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                                    segment->Info(), w, h);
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
  const int bytesPerPixel = format.bitsPerPixel / 8;
  const std::size_t bytes = static_cast<std::size_t>(bytesPerPixel) * w * h;
  char* data = static_cast<char*>(std::calloc(std::max<std::size_t>(bytes, 1), 1));
  image_.reset(XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, data, w, h, 32,
                            bytesPerPixel * width));
  // Our pixels are in this machine's order; Xlib converts where the server's differs.
  image_->byte_order = LSBFirst;
}

ImageBuffer::~ImageBuffer() {
  // The segment has its own owner; XDestroyImage must not free it.
  if (segment_ && image_) image_->data = nullptr;
}

ScreenView ImageBuffer::View() const {
  return ScreenView{reinterpret_cast<uint8_t*>(image_->data), image_->bytes_per_line, image_->width,
                    image_->height, screenFormat_};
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

bool RenderMappingMatches(Display* display, Window window, Visual* visual, const VisualFormat& format,
                          int32_t frameWidth, int32_t frameHeight, int32_t windowWidth, int32_t windowHeight,
                          int32_t scaleX, int32_t scaleY) {
  const AxisMatch match = CheckRenderAxes(display, window, visual, format, frameWidth, frameHeight, windowWidth,
                                          windowHeight, scaleX, scaleY);
  return match.columns && match.rows;
}

Presenter::Presenter(Display* display, const Target& target, const PresentationSetup& setup)
    : display_(display),
      window_(target.window),
      setup_(setup),
      sharedMemory_(ServerSharesMemory(display)),
      gc_(display, XCreateGC(display, target.window, 0, nullptr)),
      black_(BlackPixel(display, DefaultScreen(display))) {
  XSetForeground(display_, gc_.get(), black_);
  XSetGraphicsExposures(display_, gc_.get(), False);
  PresentationSetup atFrameSize = setup;
  atFrameSize.screenWidth = setup.frameWidth;
  atFrameSize.screenHeight = setup.frameHeight;
  atFrameSize.stretched = true;
  if (!setup.stretched) {
    converter_.emplace(atFrameSize);
    image_ = std::make_unique<ImageBuffer>(display, target.visual, target.format, setup.frameWidth,
                                           setup.frameHeight, sharedMemory_);
    return;
  }
  // A palette frame stays with our own enlarging: RENDER would pass its
  // indices through colours and back.
  if (setup.screenFormat != ScreenFormat::Index8 && HasRender(display) &&
      CanEnlarge(setup.frameWidth, setup.frameHeight, setup.screenWidth, setup.screenHeight) &&
      SetUpRender(target)) {
    converter_.emplace(atFrameSize);
    image_ = std::make_unique<ImageBuffer>(display, target.visual, target.format, setup.frameWidth,
                                           setup.frameHeight, sharedMemory_);
    scaling_ = Scaling::Server;
    return;
  }
  converter_.emplace(setup);
  image_ = std::make_unique<ImageBuffer>(display, target.visual, target.format, setup.screenWidth,
                                         setup.screenHeight, sharedMemory_);
  scaling_ = Scaling::Client;
}

bool Presenter::SetUpRender(const Target& target) {
  const auto xs = ScaleCandidates(setup_.frameWidth, setup_.screenWidth);
  const auto ys = ScaleCandidates(setup_.frameHeight, setup_.screenHeight);
  std::optional<int32_t> scaleX;
  std::optional<int32_t> scaleY;
  for (std::size_t i = 0; i < xs.size() && !(scaleX && scaleY); ++i) {
    const AxisMatch match = CheckRenderAxes(display_, window_, target.visual, target.format, setup_.frameWidth,
                                            setup_.frameHeight, setup_.screenWidth, setup_.screenHeight, xs[i],
                                            ys[i]);
    if (match.columns && !scaleX) scaleX = xs[i];
    if (match.rows && !scaleY) scaleY = ys[i];
  }
  if (!scaleX || !scaleY) return false;
  XRenderPictFormat* pixmapFormat = PixmapPictureFormat(display_, target.visual, target.format);
  XRenderPictFormat* windowFormat = XRenderFindVisualFormat(display_, target.visual);
  if (pixmapFormat == nullptr || windowFormat == nullptr) return false;
  ErrorTrap trap(display_);
  framePixmap_ = UniquePixmap(display_, XCreatePixmap(display_, window_, static_cast<unsigned>(setup_.frameWidth),
                                                      static_cast<unsigned>(setup_.frameHeight),
                                                      static_cast<unsigned>(PixmapDepth(target.format))));
  framePicture_ =
      UniquePicture(display_, XRenderCreatePicture(display_, framePixmap_.get(), pixmapFormat, 0, nullptr));
  SetScale(display_, framePicture_.get(), *scaleX, *scaleY);
  windowPicture_ = UniquePicture(display_, XRenderCreatePicture(display_, window_, windowFormat, 0, nullptr));
  return !trap.Failed();
}

bool Presenter::SharedMemory() const noexcept { return image_ && image_->Shared(); }

std::string Presenter::Description() const {
  std::string text = !setup_.stretched              ? "windowed frame"
                     : scaling_ == Scaling::Server ? "enlarged by the server (RENDER)"
                                                   : "enlarged here";
  text += SharedMemory() ? ", MIT-SHM" : ", XPutImage";
  return text;
}

void Presenter::FillBlackAround(const Rect& now) {
  if (!lastPlace_) {
    XFillRectangle(display_, window_, gc_.get(), 0, 0, static_cast<unsigned>(setup_.screenWidth),
                   static_cast<unsigned>(setup_.screenHeight));
    return;
  }
  // What the last frame covered and this one does not.
  const Rect& old = *lastPlace_;
  const int32_t oldRight = old.x + old.width;
  const int32_t oldBottom = old.y + old.height;
  const int32_t nowRight = now.x + now.width;
  const int32_t nowBottom = now.y + now.height;
  XRectangle pieces[4];
  int count = 0;
  const auto add = [&](int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width > 0 && height > 0) {
      pieces[count++] = XRectangle{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(width),
                                   static_cast<unsigned short>(height)};
    }
  };
  const int32_t bandTop = std::max(old.y, now.y);
  const int32_t bandBottom = std::min(oldBottom, nowBottom);
  add(old.x, old.y, old.width, std::min(now.y, oldBottom) - old.y);
  const int32_t belowTop = std::max(nowBottom, old.y);
  add(old.x, belowTop, old.width, oldBottom - belowTop);
  if (bandBottom > bandTop) {
    add(old.x, bandTop, std::min(now.x, oldRight) - old.x, bandBottom - bandTop);
    const int32_t rightStart = std::max(nowRight, old.x);
    add(rightStart, bandTop, oldRight - rightStart, bandBottom - bandTop);
  }
  if (count > 0) XFillRectangles(display_, window_, gc_.get(), pieces, count);
}

void Presenter::Present(const FrameView& frame, const FramePlacement& placement) {
  const ScreenView view = image_->View();
  if (!setup_.stretched) {
    converter_->Present(frame, FramePlacement{true, 0, 0, frame.width, frame.height}, view);
    const Rect now{placement.left, placement.top, frame.width, frame.height};
    FillBlackAround(now);
    image_->Put(window_, gc_.get(), 0, 0, now.x, now.y, now.width, now.height);
    lastPlace_ = now;
    return;
  }
  if (scaling_ == Scaling::Server) {
    converter_->Present(frame, FramePlacement{true, 0, 0, frame.width, frame.height}, view);
    image_->Put(framePixmap_.get(), gc_.get(), 0, 0, 0, 0, frame.width, frame.height);
    XRenderComposite(display_, PictOpSrc, framePicture_.get(), None, windowPicture_.get(), 0, 0, 0, 0, 0, 0,
                     static_cast<unsigned>(setup_.screenWidth), static_cast<unsigned>(setup_.screenHeight));
    return;
  }
  converter_->Present(frame, placement, view);
  image_->Put(window_, gc_.get(), 0, 0, 0, 0, setup_.screenWidth, setup_.screenHeight);
}

}  // namespace rollimar::x11
