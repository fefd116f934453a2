// memfd_create, mmap and wl_shm_pool; the pool goes at once, the buffer
// keeps the memory it needs.
#include "shm_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rollimar::wayland {

namespace {

std::string MemoryFailure(const char* step, std::size_t size) {
  return std::string("cannot make ") + std::to_string(size) + " bytes of shared memory (" + step +
         "): " + std::strerror(errno);
}

// The file descriptor closes when the mapping and the pool have it.
struct FileCloser {
  int fd;
  ~FileCloser() { close(fd); }
};

}  // namespace

ShmBuffer::ShmBuffer(wl_shm* shm, int32_t width, int32_t height, int32_t stride, uint32_t format)
    : width_(width),
      height_(height),
      stride_(stride),
      size_(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height)) {
  // The shm protocol counts a pool's size in a 32-bit int.
  if (width <= 0 || height <= 0 || stride < width || size_ > 0x7FFFFFFFu) {
    throw WaylandError("a buffer of " + std::to_string(width) + "x" + std::to_string(height) +
                       " pixels cannot be shared with the compositor");
  }
  const int fd = memfd_create("rollimar-wayland", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) throw WaylandError(MemoryFailure("memfd_create", size_));
  const FileCloser closer{fd};
  if (ftruncate(fd, static_cast<off_t>(size_)) != 0) throw WaylandError(MemoryFailure("ftruncate", size_));
  memory_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory_ == MAP_FAILED) {
    memory_ = nullptr;
    throw WaylandError(MemoryFailure("mmap", size_));
  }
  const ShmPoolPtr pool(wl_shm_create_pool(shm, fd, static_cast<int32_t>(size_)));
  buffer_.reset(wl_shm_pool_create_buffer(pool.get(), 0, width, height, stride, format));
  static const wl_buffer_listener listener = {.release = &ShmBuffer::OnRelease};
  wl_buffer_add_listener(buffer_.get(), &listener, this);
}

ShmBuffer::~ShmBuffer() {
  buffer_.reset();
  if (memory_ != nullptr) munmap(memory_, size_);
}

void ShmBuffer::OnRelease(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy_ = false; }

}  // namespace rollimar::wayland
