// Our own enlarging on X: the core composes the picture of each monitor into
// one window-sized image, which goes to the server whole; a frame at its own
// size goes alone, with the core's black around it.
#include "client_presenter.h"

#include <algorithm>

namespace rollimar::x11 {

ClientPresenter::ClientPresenter(Display* display, const Target& target, const SaverRun& run)
    : window_(target.window),
      windowHasAlpha_(target.format.depth == 32),
      black_(display, target),
      setup_(run.Presentation(target.format.screen)) {
  const bool shared = ServerSharesMemory(display);
  if (!setup_.stretched) {
    image_ = std::make_unique<ImageBuffer>(display, target.visual, target.format, target.format.depth,
                                           setup_.frameWidth, setup_.frameHeight, shared);
    return;
  }
  for (const MonitorShow& show : run.MonitorShows()) {
    const MonitorRect& monitor = show.monitor;
    const bool known = std::any_of(composers_.begin(), composers_.end(), [&](const ScreenComposer& composer) {
      return composer.Setup().screenWidth == monitor.width && composer.Setup().screenHeight == monitor.height;
    });
    if (!known) composers_.emplace_back(run.Presentation(target.format.screen, monitor.width, monitor.height));
  }
  image_ = std::make_unique<ImageBuffer>(display, target.visual, target.format, target.format.depth, setup_.screenWidth,
                                         setup_.screenHeight, shared);
}

std::string ClientPresenter::Description() const {
  return std::string(setup_.stretched ? "enlarged here" : "windowed frame") +
         (SharedMemory() ? ", MIT-SHM" : ", XPutImage");
}

void ClientPresenter::Present(const FrameView& frame, const SaverRun& run) {
  const std::vector<MonitorShow> shows = run.MonitorShows();
  if (!setup_.stretched) {
    // Windowed: the frame drifts on the primary; the others stay black.
    for (const MonitorShow& show : shows) {
      if (!show.black) PresentAtOwnSize(frame, show);
    }
    return;
  }
  PresentStretched(frame, shows);
}

void ClientPresenter::PresentAtOwnSize(const FrameView& frame, const MonitorShow& show) {
  ConvertFrame(setup_, frame, image_->View());
  if (windowHasAlpha_) image_->MakeOpaque(frame.width, frame.height);
  const PixelRect now{show.monitor.left + show.placement.left, show.monitor.top + show.placement.top, frame.width,
                      frame.height};
  black_.Fill(BlackAround(lastPlace_, now, setup_.screenWidth, setup_.screenHeight));
  image_->Put(window_, black_.Gc(), 0, 0, now.left, now.top, now.width, now.height);
  lastPlace_ = now;
}

void ClientPresenter::PresentStretched(const FrameView& frame, const std::vector<MonitorShow>& shows) {
  if (!blackDrawn_) {
    black_.Fill(OutsideMonitors(shows, setup_.screenWidth, setup_.screenHeight));
    blackDrawn_ = true;
  }
  const ScreenView view = image_->View();
  for (const MonitorShow& show : shows) {
    const MonitorRect& monitor = show.monitor;
    for (ScreenComposer& composer : composers_) {
      if (composer.Setup().screenWidth != monitor.width || composer.Setup().screenHeight != monitor.height) continue;
      const ScreenView part{view.pixels + monitor.top * view.stride + monitor.left * ScreenBytesPerPixel(view.format),
                            view.stride, monitor.width, monitor.height, view.format};
      composer.Compose(frame, show.placement, part);
      break;
    }
  }
  // A 32-bit window carries alpha: what goes there is opaque.
  if (windowHasAlpha_) image_->MakeOpaque(setup_.screenWidth, setup_.screenHeight);
  // Each monitor's part on its own: a server that joins several screens
  // into one root (Xinerama) then draws each on its own screen.
  for (const MonitorShow& show : shows) {
    const MonitorRect& m = show.monitor;
    image_->Put(window_, black_.Gc(), m.left, m.top, m.left, m.top, m.width, m.height);
  }
}

}  // namespace rollimar::x11
