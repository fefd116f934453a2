// What ends the run from the user's side: a key press, a button, or a
// pointer move once the grace time after the first frame is over. The first
// enter of the pointer and a motion to the place it is at are no move. The
// pointer's image is hidden over our surfaces.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "wl_handles.h"

namespace rollimar::wayland {

inline constexpr uint32_t kMoveGraceMs = 1500;

class Input {
 public:
  Input();
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // A seat global was announced or removed.
  void AddSeat(wl_registry* registry, uint32_t name, uint32_t version);
  void RemoveGlobal(uint32_t name);
  // Releases every seat; for the end, while the connection is still there.
  void Clear() noexcept;

  // The first frame is on the screen: pointer moves count from kMoveGraceMs
  // after this.
  void StartGrace(uint32_t nowMs);

  // What ended the run, for --verbose; nothing while it goes on.
  const char* EndReason() const noexcept { return endReason_; }

  struct Seat;

 private:
  friend struct SeatEvents;
  void End(const char* reason) noexcept;
  bool GraceOver() const noexcept;

  std::vector<std::unique_ptr<Seat>> seats_;
  std::optional<uint32_t> graceStartMs_;
  const char* endReason_ = nullptr;
};

}  // namespace rollimar::wayland
