// Who enlarges rollimar's full-screen frames: we (and copy the picture) or
// the X server through RENDER. ROLLIMAR_PRESENTER=client|server|auto forces
// one; auto has the road trial measure both and keep the one that
// costs less per frame, counting the server's work: the process's CPU time
// plus how long the server takes to answer each frame's XSync.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "presenter.h"
#include "road_trial.h"

namespace rollimar::x11 {

class EnlargingChoice {
 public:
  explicit EnlargingChoice(RoadChoice choice);

  // Whether the presenter for the next frame should let the server enlarge.
  bool ServerWanted() const noexcept;
  // A presenter made as ServerWanted() asked. The first one tells whether
  // the server can enlarge at all; a later one that could not makes us
  // enlarge for the rest of the run.
  void PresenterMade(const Presenter& presenter);
  // The presenter enlarges the other way than the next frame wants.
  bool PresenterMismatched(const Presenter& presenter) const noexcept;
  // One frame was presented; its XSync took `syncNs`. A line for --verbose
  // when the trial has just decided, else nothing.
  std::optional<std::string> FrameShown(uint64_t syncNs);
  // The choice at the start, for --verbose.
  std::string Description() const;

 private:
  RoadChoice choice_;
  std::optional<RoadTrial> trial_;
  bool stretched_ = false;
  uint64_t serverNs_ = 0;
};

// The process's CPU time so far, all threads, in nanoseconds.
uint64_t ProcessCpuNs();

}  // namespace rollimar::x11
