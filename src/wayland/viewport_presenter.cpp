// wp_viewport.set_destination over the surface's size; the buffer at scale 1.
#include "viewport_presenter.h"

namespace rollimar::wayland {

namespace {

constexpr std::size_t kMaxBuffers = 3;

}  // namespace

ViewportPresenter::ViewportPresenter(wl_shm* shm, wp_viewporter* viewporter, Overlay& overlay,
                                     const PresentationSetup& setup)
    : shm_(shm),
      overlay_(overlay),
      setup_(setup),
      viewport_(wp_viewporter_get_viewport(viewporter, overlay.Surface())) {
  wp_viewport_set_destination(viewport_.get(), overlay.Width(), overlay.Height());
}

// Destroying the viewport takes its scaling away with the next commit, which
// the client road's next frame makes.
ViewportPresenter::~ViewportPresenter() = default;

ShmBuffer* ViewportPresenter::FreeBuffer() {
  for (const auto& buffer : buffers_) {
    if (!buffer->Busy()) return buffer.get();
  }
  if (buffers_.size() == kMaxBuffers) return nullptr;
  buffers_.push_back(std::make_unique<ShmBuffer>(shm_, setup_.frameWidth, setup_.frameHeight, setup_.frameWidth * 4,
                                                 WL_SHM_FORMAT_XRGB8888));
  return buffers_.back().get();
}

bool ViewportPresenter::Present(const FrameView& frame) {
  ShmBuffer* buffer = FreeBuffer();
  if (buffer == nullptr) return false;
  ConvertFrame(
      setup_, frame,
      ScreenView{buffer->Pixels(), buffer->Stride(), buffer->Width(), buffer->Height(), ScreenFormat::Xrgb8888});
  buffer->MarkBusy();
  overlay_.Commit(buffer->Buffer(), 1, buffer->Width(), buffer->Height());
  return true;
}

}  // namespace rollimar::wayland
