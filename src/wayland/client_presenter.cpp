// Our own enlarging into shared memory, each screen pixel written once.
#include "client_presenter.h"

#include <cstring>

namespace rollimar::wayland {

namespace {

// Two buffers take turns; a third covers a compositor that keeps one a
// frame longer.
constexpr std::size_t kMaxBuffers = 3;

}  // namespace

ClientPresenter::ClientPresenter(wl_shm* shm, Overlay& overlay, const PresentationSetup& setup)
    : shm_(shm), overlay_(overlay), composer_(setup) {}

ShmBuffer* ClientPresenter::FreeBuffer() {
  for (const auto& buffer : buffers_) {
    if (!buffer->Busy()) return buffer.get();
  }
  if (buffers_.size() == kMaxBuffers) return nullptr;
  const PresentationSetup& setup = composer_.Setup();
  buffers_.push_back(std::make_unique<ShmBuffer>(shm_, setup.screenWidth, setup.screenHeight, setup.screenWidth * 4,
                                                 WL_SHM_FORMAT_XRGB8888));
  return buffers_.back().get();
}

bool ClientPresenter::Present(const FrameView& frame, const MonitorShow& show) {
  ShmBuffer* buffer = FreeBuffer();
  if (buffer == nullptr) return false;
  const ScreenView screen{buffer->Pixels(), buffer->Stride(), buffer->Width(), buffer->Height(),
                          ScreenFormat::Xrgb8888};
  if (show.black) {
    std::memset(buffer->Pixels(), 0, buffer->Size());
  } else {
    composer_.Compose(frame, show.placement, screen);
  }
  buffer->MarkBusy();
  overlay_.Commit(buffer->Buffer(), overlay_.Scale(), buffer->Width(), buffer->Height());
  return true;
}

}  // namespace rollimar::wayland
