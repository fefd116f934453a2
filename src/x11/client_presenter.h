// Our own road: the frame enlarged here over each monitor of the window into
// a window-sized picture (or, windowed, converted at its own size and put at
// its place on the primary monitor with black around it), then the picture
// put on the window.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image_buffer.h"
#include "presentation.h"
#include "saver_run.h"
#include "target.h"
#include "window_black.h"

namespace rollimar::x11 {

class ClientPresenter {
 public:
  // For the run's current screen on the target's window.
  ClientPresenter(Display* display, const Target& target, const SaverRun& run);
  ClientPresenter(const ClientPresenter&) = delete;
  ClientPresenter& operator=(const ClientPresenter&) = delete;

  void Present(const FrameView& frame, const SaverRun& run);
  // The window lost its contents: everything is drawn again next time.
  void Invalidate() noexcept {
    lastPlace_.reset();
    blackDrawn_ = false;
  }

  // Whether the frame is enlarged here rather than shown at its own size.
  bool Stretched() const noexcept { return setup_.stretched; }
  bool SharedMemory() const noexcept { return image_->Shared(); }
  // How frames reach the window, for the log.
  std::string Description() const;

 private:
  void PresentAtOwnSize(const FrameView& frame, const MonitorShow& show);
  void PresentStretched(const FrameView& frame, const std::vector<MonitorShow>& shows);

  Window window_;
  bool windowHasAlpha_;
  WindowBlack black_;
  PresentationSetup setup_;
  // One composer per monitor size, for the stretched frame.
  std::vector<ScreenComposer> composers_;
  std::unique_ptr<ImageBuffer> image_;
  std::optional<PixelRect> lastPlace_;
  // The black between monitors is drawn (once, and after each Expose).
  bool blackDrawn_ = false;
};

}  // namespace rollimar::x11
