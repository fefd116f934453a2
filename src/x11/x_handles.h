// Move-only owners for the X resources the front end holds, one per way of
// freeing: the display connection, client images, shared-memory segments
// attached to the server, graphics contexts, pixmaps, RENDER pictures,
// windows we created and fonts.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <memory>
#include <utility>

namespace rollimar::x11 {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// XDestroyImage also frees the pixel memory of images that own it; images
// over shared memory have their data pointer cleared first (the segment has
// its own owner).
struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<XImage, ImageDestroyer>;

// An XID that is freed on one display by FreeFn.
template <typename Id, int (*FreeFn)(Display*, Id)>
class ServerResource {
 public:
  ServerResource() noexcept = default;
  ServerResource(Display* display, Id id) noexcept : display_(display), id_(id) {}
  ServerResource(ServerResource&& other) noexcept : display_(other.display_), id_(std::exchange(other.id_, Id{})) {}
  ServerResource& operator=(ServerResource&& other) noexcept {
    if (this != &other) {
      reset();
      display_ = other.display_;
      id_ = std::exchange(other.id_, Id{});
    }
    return *this;
  }
  ServerResource(const ServerResource&) = delete;
  ServerResource& operator=(const ServerResource&) = delete;
  ~ServerResource() { reset(); }

  Id get() const noexcept { return id_; }
  explicit operator bool() const noexcept { return id_ != Id{}; }
  void reset() noexcept {
    if (id_ != Id{}) FreeFn(display_, std::exchange(id_, Id{}));
  }

 private:
  Display* display_ = nullptr;
  Id id_{};
};

inline int FreeGcById(Display* display, GC gc) { return XFreeGC(display, gc); }
inline int FreePicture(Display* display, Picture picture) {
  XRenderFreePicture(display, picture);
  return 0;
}

using UniqueGc = ServerResource<GC, FreeGcById>;
using UniquePixmap = ServerResource<Pixmap, XFreePixmap>;
using UniquePicture = ServerResource<Picture, FreePicture>;
using UniqueWindow = ServerResource<Window, XDestroyWindow>;
using UniqueFont = ServerResource<Font, XUnloadFont>;

// A System V shared-memory segment attached here and to the X server.
// Removed as soon as both are attached, so it goes with the last user even
// when the program is killed.
class SharedSegment {
 public:
  SharedSegment() noexcept = default;
  SharedSegment(SharedSegment&&) = delete;
  SharedSegment& operator=(SharedSegment&&) = delete;
  ~SharedSegment() { Release(); }

  // Makes a segment of `bytes` and attaches it here; false when the system
  // refuses.
  bool Create(Display* display, std::size_t bytes);
  // Attaches it to the server too and waits for the answer; false when the
  // server refuses (a remote display, or no rights on the segment).
  bool AttachToServer();

  XShmSegmentInfo* Info() noexcept { return &info_; }
  char* Data() const noexcept { return info_.shmaddr; }

 private:
  void Release() noexcept;

  Display* display_ = nullptr;
  XShmSegmentInfo info_{};
  bool attachedHere_ = false;
  bool attachedToServer_ = false;
};

}  // namespace rollimar::x11
