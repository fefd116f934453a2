// The server road: the frame at its own size in a wl_shm buffer, which the
// compositor scales over the output through wp_viewporter. Taken only for
// frames stretched over an output, and only where a check has shown that
// the compositor's scaling gives our own enlarging's pixels.
#pragma once

#include <memory>
#include <vector>

#include "overlay.h"
#include "presentation.h"
#include "shm_buffer.h"

namespace rollimar::wayland {

class ViewportPresenter {
 public:
  // `setup`: the run's presentation at the overlay's pixel size, stretched.
  ViewportPresenter(wl_shm* shm, wp_viewporter* viewporter, Overlay& overlay, const PresentationSetup& setup);
  ~ViewportPresenter();
  ViewportPresenter(const ViewportPresenter&) = delete;
  ViewportPresenter& operator=(const ViewportPresenter&) = delete;

  // The frame into a free buffer, scaled over the surface, committed. False
  // when every buffer is still held.
  bool Present(const FrameView& frame);

 private:
  ShmBuffer* FreeBuffer();

  wl_shm* shm_;
  Overlay& overlay_;
  PresentationSetup setup_;
  ViewportPtr viewport_;
  std::vector<std::unique_ptr<ShmBuffer>> buffers_;
};

}  // namespace rollimar::wayland
