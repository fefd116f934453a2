// The shared-memory segment owner: System V segment, attached here and to the
// X server through MIT-SHM.
#include "x_handles.h"

#include "x_errors.h"

namespace rollimar::x11 {

bool SharedSegment::Create(Display* display, std::size_t bytes) {
  display_ = display;
  info_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (info_.shmid < 0) return false;
  void* address = shmat(info_.shmid, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(info_.shmid, IPC_RMID, nullptr);
    info_.shmid = -1;
    return false;
  }
  info_.shmaddr = static_cast<char*>(address);
  info_.readOnly = False;
  attachedHere_ = true;
  return true;
}

bool SharedSegment::AttachToServer() {
  ErrorTrap trap(display_);
  const bool sent = XShmAttach(display_, &info_) != 0;
  attachedToServer_ = sent && !trap.Failed();
  // Both sides hold it now (or the server never will): mark it for removal
  // so that it cannot outlive us.
  shmctl(info_.shmid, IPC_RMID, nullptr);
  return attachedToServer_;
}

void SharedSegment::Release() noexcept {
  if (attachedToServer_) {
    XShmDetach(display_, &info_);
    XSync(display_, False);
  }
  if (attachedHere_) {
    shmdt(info_.shmaddr);
    shmctl(info_.shmid, IPC_RMID, nullptr);
  }
}

}  // namespace rollimar::x11
