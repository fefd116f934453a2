// FrameOutput: which road rollimar's frames take to the window, our own
// enlarging (ClientPresenter) or the X server's RENDER (ServerPresenter).
// ROLLIMAR_PRESENTER=client|server|auto forces one; auto has the road trial
// measure both and keep the one that costs less per frame, counting the
// server's work: the process's CPU time plus how long the server takes to
// answer each frame's XSync.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "client_presenter.h"
#include "road_trial.h"
#include "saver_run.h"
#include "server_presenter.h"
#include "target.h"

namespace rollimar::x11 {

class FrameOutput {
 public:
  FrameOutput(Display* display, const Target& target, RoadChoice choice);
  ~FrameOutput();
  FrameOutput(const FrameOutput&) = delete;
  FrameOutput& operator=(const FrameOutput&) = delete;

  // Makes the presenter for the run's current screen on the road the next
  // frame wants. The first one tells whether the server can enlarge at all;
  // a later one on the server's road that could not, though the frame fits
  // every monitor, makes us enlarge for the rest of the run. Monitors
  // smaller than the frame take our own enlarging until they grow. False when the window went away meanwhile (its
  // requests failed then, and say nothing).
  bool Rebuild(const SaverRun& run);
  // The presenter takes another road than the next frame wants.
  bool WantsRebuild() const noexcept;

  void Present(const FrameView& frame, const SaverRun& run);
  // The window lost its contents: everything is drawn again next time.
  void Invalidate() noexcept;
  // One frame was presented; its XSync took `syncNs`. A line for --verbose
  // when the trial has just decided, else nothing.
  std::optional<std::string> FrameShown(uint64_t syncNs);
  // How frames reach the window now, for --verbose.
  std::string Description() const;
  // The choice at the start, for --verbose; empty when there is none.
  std::string ChoiceDescription() const;
  // Lets the presenter go; what it frees may fail quietly on a window
  // that is gone.
  void Release();

 private:
  bool ServerWanted() const noexcept;

  Display* display_;
  const Target& target_;
  RoadChoice choice_;
  std::optional<RoadTrial> trial_;
  bool stretched_ = false;
  // The current presenter's frames fit every monitor for the server.
  bool serverFits_ = false;
  uint64_t serverNs_ = 0;
  std::unique_ptr<ClientPresenter> client_;
  std::unique_ptr<ServerPresenter> server_;
};

// The process's CPU time so far, all threads, in nanoseconds.
uint64_t ProcessCpuNs();

}  // namespace rollimar::x11
