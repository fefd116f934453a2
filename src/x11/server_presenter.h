// The X server's road: the frame is converted at its own size, put into a
// frame pixmap, and the server enlarges it over each monitor of the window
// through RENDER, nearest pixel, by a plan checked to give the core's map.
// The per-frame work here stays at the frame's size.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

#include "image_buffer.h"
#include "render_plan.h"
#include "saver_run.h"
#include "target.h"
#include "window_black.h"
#include "x_handles.h"

namespace rollimar::x11 {

class ServerPresenter {
 public:
  // The presenter for the run's frame stretched over every monitor of the
  // window, or null where the server cannot enlarge so (no RENDER, a
  // palette frame, a monitor smaller than the frame, no plan that matches).
  static std::unique_ptr<ServerPresenter> Make(Display* display, const Target& target, const SaverRun& run);
  ServerPresenter(const ServerPresenter&) = delete;
  ServerPresenter& operator=(const ServerPresenter&) = delete;

  void Present(const FrameView& frame, const SaverRun& run);
  // The window lost its contents: the black between monitors is drawn again.
  void Invalidate() noexcept { blackDrawn_ = false; }
  bool SharedMemory() const noexcept { return image_->Shared(); }
  // How frames reach the window, for the log.
  std::string Description() const;

 private:
  // One monitor's strips, moved to its place on the window.
  struct MonitorPlan {
    MonitorRect monitor;
    RenderPlan plan;
    std::vector<UniquePicture> pictures;  // row strip major
  };

  ServerPresenter(Display* display, const Target& target, const PresentationSetup& setup);

  Display* display_;
  WindowBlack black_;
  PresentationSetup setup_;  // the frame at its own size, in the pixmap's format
  int32_t windowWidth_ = 0;
  int32_t windowHeight_ = 0;
  std::unique_ptr<ImageBuffer> image_;
  UniquePixmap pixmap_;
  UniqueGc frameGc_;
  UniquePicture windowPicture_;
  std::vector<MonitorPlan> monitors_;
  bool blackDrawn_ = false;
};

}  // namespace rollimar::x11
