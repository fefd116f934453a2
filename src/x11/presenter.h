// Putting frames on the window. Full screen: the server enlarges the frame
// through RENDER when its nearest-pixel mapping is checked to equal ours,
// else we enlarge it into a window-sized image. Windowed: the frame at its
// place, and black over what it left. Images go through MIT-SHM where the
// server shares memory with us, else through plain XPutImage.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>

#include "presentation.h"
#include "server_enlarge.h"
#include "target.h"
#include "x_handles.h"

namespace rollimar::x11 {

// An image in the screen's format, its pixels in a segment shared with the
// server or in our own memory. `depth` is that of the drawable it goes to
// (a 32-bit window, or the 24-bit frame pixmap the server enlarges from).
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

 private:
  Display* display_;
  ScreenFormat screenFormat_;
  std::unique_ptr<SharedSegment> segment_;
  ImagePtr image_;
};

enum class Scaling { Server, Client, Unstretched };

class Presenter {
 public:
  // `setup` is the run's presentation on the window's current size; the
  // server enlarges only where `serverMayEnlarge`.
  Presenter(Display* display, const Target& target, const PresentationSetup& setup, bool serverMayEnlarge = true);
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  void Present(const FrameView& frame, const FramePlacement& placement);
  // The window lost its contents: everything is drawn again next time.
  void Invalidate() noexcept { lastPlace_.reset(); }

  Scaling ScalingUsed() const noexcept { return scaling_; }
  bool SharedMemory() const noexcept;
  // One line for the log: how frames reach the window.
  std::string Description() const;

 private:
  void FillBlackAround(const PixelRect& now);

  // A 32-bit window carries alpha: what we put there is made opaque.
  void MakeOpaque(int32_t width, int32_t height) const;

  Display* display_;
  Window window_;
  bool windowHasAlpha_;
  PresentationSetup setup_;
  bool sharedMemory_;
  UniqueGc gc_;       // for the window
  UniqueGc frameGc_;  // for the frame pixmap the server enlarges from
  unsigned long black_;
  Scaling scaling_ = Scaling::Unstretched;
  // Our own enlarging over the whole window; the other ways convert the
  // frame at its own size.
  std::optional<ScreenComposer> composer_;
  std::unique_ptr<ImageBuffer> image_;
  std::unique_ptr<ServerEnlarger> serverEnlarger_;
  std::optional<PixelRect> lastPlace_;
};

}  // namespace rollimar::x11
