// A wl_shm buffer: pixels in an anonymous memory file shared with the
// compositor, and whether the compositor still holds them (from attach to
// its release event).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "wl_handles.h"

namespace rollimar::wayland {

// A failure of the system or the compositor, with the system's own words.
class WaylandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ShmBuffer {
 public:
  // Throws WaylandError naming the size when the memory cannot be had.
  ShmBuffer(wl_shm* shm, int32_t width, int32_t height, int32_t stride, uint32_t format);
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  wl_buffer* Buffer() const noexcept { return buffer_.get(); }
  uint8_t* Pixels() const noexcept { return static_cast<uint8_t*>(memory_); }
  int32_t Width() const noexcept { return width_; }
  int32_t Height() const noexcept { return height_; }
  int32_t Stride() const noexcept { return stride_; }
  std::size_t Size() const noexcept { return size_; }

  // Attached and not released yet: its pixels must not change.
  bool Busy() const noexcept { return busy_; }
  void MarkBusy() noexcept { busy_ = true; }

 private:
  static void OnRelease(void* data, wl_buffer* buffer);

  int32_t width_;
  int32_t height_;
  int32_t stride_;
  std::size_t size_;
  void* memory_ = nullptr;
  BufferPtr buffer_;
  bool busy_ = false;
};

}  // namespace rollimar::wayland
