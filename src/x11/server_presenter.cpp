// The server's enlarging: the frame pixmap, the strip pictures of each
// monitor, and the composites of one frame.
#include "server_presenter.h"

#include <X11/extensions/Xrender.h>

#include "x_errors.h"

namespace rollimar::x11 {

// Sets up server-side enlarging once and then repeats a short path for each frame. Make finds a
// checked plan for every monitor, creates the frame pixmap and one picture per strip crossing, and
// gives null if a plan, a format or a drawing resource fails. Present converts the frame into the
// image, puts that into the pixmap and composites each picture onto the window. The pictures read
// from the pixmap, so the put has to come before the composites.
ServerPresenter::ServerPresenter(Display* display, const Target& target, const PresentationSetup& setup)
    : display_(display),
      black_(display, target),
      setup_(setup),
      windowWidth_(target.width),
      windowHeight_(target.height) {}

std::unique_ptr<ServerPresenter> ServerPresenter::Make(Display* display, const Target& target, const SaverRun& run) {
  const int32_t frameWidth = run.FrameWidth();
  const int32_t frameHeight = run.FrameHeight();
  std::unique_ptr<ServerPresenter> presenter(
      new ServerPresenter(display, target, run.Presentation(target.format.screen)));
  for (const MonitorShow& show : run.MonitorShows()) {
    // It is all or nothing: one black or unstretched monitor, or one without a plan, rules out
    // this way of presenting for the whole window.
    if (show.black || !show.placement.stretched) return nullptr;
    const MonitorRect& monitor = show.monitor;
    std::optional<RenderPlan> plan =
        FindRenderPlan(display, target, frameWidth, frameHeight, monitor.width, monitor.height);
    if (!plan) return nullptr;
    // The picture list starts empty, because the pictures need the frame pixmap, which is created
    // only once every monitor has a plan.
    presenter->monitors_.push_back(MonitorPlan{monitor, std::move(*plan), {}});
  }
  XRenderPictFormat* pixmapFormat = PixmapPictureFormat(display, target);
  XRenderPictFormat* windowFormat = XRenderFindVisualFormat(display, target.visual);
  if (pixmapFormat == nullptr || windowFormat == nullptr) return nullptr;
  ErrorTrap trap(display);
  const int depth = FramePixmapDepth(target.format);
  presenter->pixmap_ =
      UniquePixmap(display, XCreatePixmap(display, target.window, static_cast<unsigned>(frameWidth),
                                          static_cast<unsigned>(frameHeight), static_cast<unsigned>(depth)));
  for (MonitorPlan& monitor : presenter->monitors_) {
    const RenderPlan& plan = monitor.plan;
    // Rows outside, columns inside: Present walks the strips in the same order and finds the
    // pictures by a running index, so the two loops must change together.
    for (const Strip& row : plan.rows.strips) {
      for (const Strip& column : plan.columns.strips) {
        monitor.pictures.push_back(
            StripPicture(display, presenter->pixmap_.get(), pixmapFormat, plan.columns, column, plan.rows, row));
      }
    }
  }
  presenter->windowPicture_ =
      UniquePicture(display, XRenderCreatePicture(display, target.window, windowFormat, 0, nullptr));
  if (trap.Failed()) return nullptr;
  presenter->image_ = std::make_unique<ImageBuffer>(display, target.visual, target.format, depth, frameWidth,
                                                    frameHeight, ServerSharesMemory(display));
  presenter->frameGc_ = UniqueGc(display, XCreateGC(display, presenter->pixmap_.get(), 0, nullptr));
  return presenter;
}

std::string ServerPresenter::Description() const {
  std::size_t pieces = 0;
  for (const MonitorPlan& monitor : monitors_) pieces += monitor.pictures.size();
  return "enlarged by the server (RENDER, in " + std::to_string(pieces) + (pieces == 1 ? " piece)" : " pieces)") +
         (SharedMemory() ? ", MIT-SHM" : ", XPutImage");
}

void ServerPresenter::Present(const FrameView& frame, const SaverRun& run) {
  if (!blackDrawn_) {
    // Drawn on the first frame and again after Invalidate; the composites touch only the monitors'
    // areas, so the black stays between frames.
    black_.Fill(OutsideMonitors(run.MonitorShows(), windowWidth_, windowHeight_));
    blackDrawn_ = true;
  }
  ConvertFrame(setup_, frame, image_->View());
  image_->Put(pixmap_.get(), frameGc_.get(), 0, 0, 0, 0, frame.width, frame.height);
  for (const MonitorPlan& monitor : monitors_) {
    // The index starts again for each monitor, as each has its own picture list.
    std::size_t i = 0;
    for (const Strip& row : monitor.plan.rows.strips) {
      for (const Strip& column : monitor.plan.columns.strips) {
        Composite(display_, monitor.pictures[i++].get(), windowPicture_.get(), column, row, monitor.monitor.left,
                  monitor.monitor.top);
      }
    }
  }
}

}  // namespace rollimar::x11
