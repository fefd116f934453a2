// The client road: our own enlarging (the core's ScreenComposer) of each
// frame into a wl_shm buffer of the output's pixels, shown at the output's
// scale, so that a scale-2 output is exact at its pixels and enlarged once.
// A few buffers take turns while the compositor holds the last ones.
#pragma once

#include <memory>
#include <vector>

#include "overlay.h"
#include "presentation.h"
#include "shm_buffer.h"

namespace rollimar::wayland {

class ClientPresenter {
 public:
  // `setup`: the run's presentation at the overlay's pixel size.
  ClientPresenter(wl_shm* shm, Overlay& overlay, const PresentationSetup& setup);

  // The show for this output (the frame at its placement, or black) into a
  // free buffer, committed. False when every buffer is still held.
  bool Present(const FrameView& frame, const MonitorShow& show);

 private:
  ShmBuffer* FreeBuffer();

  wl_shm* shm_;
  Overlay& overlay_;
  ScreenComposer composer_;
  std::vector<std::unique_ptr<ShmBuffer>> buffers_;
};

}  // namespace rollimar::wayland
