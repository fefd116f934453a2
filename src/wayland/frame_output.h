// Which road each frame takes to the outputs, and the presenters of each
// overlay. Frames stretched over an output go by our own enlarging (the
// client road) or scaled by the compositor through wp_viewporter (the server
// road): ROLLIMAR_PRESENTER=client|server forces one, auto has the core's
// road trial measure both, counting the process's CPU time and the
// compositor's, and keep the one that costs less per frame. The server road
// is taken for an output size only after a screencopy of our own surface
// has shown the compositor's scaling to give our enlarging's pixels.
// Windowed frames and black outputs take the client road.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client_presenter.h"
#include "connection.h"
#include "overlay.h"
#include "road_trial.h"
#include "saver_run.h"
#include "viewport_presenter.h"

namespace rollimar::wayland {

class FrameOutput {
 public:
  FrameOutput(Connection& connection, RoadChoice choice, bool stretched);
  ~FrameOutput();
  FrameOutput(const FrameOutput&) = delete;
  FrameOutput& operator=(const FrameOutput&) = delete;

  // The overlay goes away, or was resized: its presenters go with it.
  void Forget(const Overlay& overlay);

  // The show of the last rendered frame on one overlay that wants a frame.
  // A black show is committed once and then again only after Forget. False
  // when nothing was committed.
  bool Present(Overlay& overlay, const SaverRun& run, const MonitorShow& show);

  // Whether the overlay needs this show: a black one does not once shown.
  bool Needs(const Overlay& overlay, const MonitorShow& show) const;

  // One frame went to the overlays. A line for --verbose when the trial
  // decided or the check refused the compositor's scaling, else nothing.
  std::optional<std::string> FrameShown();

  // How frames go now, for --verbose.
  std::string Description() const;

 private:
  struct Entry;
  enum class Check { Unchecked, Waiting, Equal, Different };

  Entry& EntryOf(Overlay& overlay, const SaverRun& run, const MonitorShow& show);
  bool PresentServer(Entry& entry, const SaverRun& run);
  void FinishCheck(Entry& entry);
  bool ServerWanted() const noexcept;

  Connection& connection_;
  RoadTrial trial_;
  std::vector<std::unique_ptr<Entry>> entries_;
  // The compositor's scaling checked per output size in pixels.
  std::map<std::pair<int32_t, int32_t>, Check> checks_;
  std::optional<std::string> news_;
  int compositorPid_ = 0;
};

// The compositor's CPU time so far in nanoseconds: the scheduler's run time
// of its threads in /proc (schedstat) for the process at the other end of the
// socket; 0 where it cannot be read, and then only our own time counts.
uint64_t CompositorCpuNs(int pid);
// The process at the other end of the compositor's socket; 0 if unknown.
int CompositorPid(wl_display* display);

}  // namespace rollimar::wayland
