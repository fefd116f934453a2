// The connection to the compositor: the globals rollimar-wayland binds (which
// it needs and which it can do without), the outputs as the compositor
// announces, changes and removes them, and the state of the connection
// itself: a protocol error or a compositor that went away.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "run_environment.h"
#include "wl_handles.h"

namespace rollimar::wayland {

struct Output {
  uint32_t globalName = 0;
  OutputPtr output;
  XdgOutputPtr xdgOutput;
  std::string name;  // the connector's name, as wl_output or xdg_output give it
  // The current mode in pixels, as the output scans out before its transform.
  int32_t modeWidth = 0;
  int32_t modeHeight = 0;
  int32_t scale = 1;
  int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
  // The place in the compositor's layout, in logical units (xdg_output).
  int32_t x = 0;
  int32_t y = 0;
  // wl_output.done (and xdg_output's where it has no done of its own) seen.
  bool ready = false;
  bool xdgReady = false;
  // Set on every wl_output.done: the connection's note that outputs changed.
  bool* changed = nullptr;

  bool Ready() const noexcept { return ready && (!xdgOutput || xdgReady); }
  // The pixel size in the layout, after a transform that turns it.
  int32_t PixelWidth() const noexcept;
  int32_t PixelHeight() const noexcept;
};

// Calls for the globals that come and go while the program runs.
struct GlobalWatch {
  std::function<void(wl_registry*, uint32_t name, uint32_t version)> seatAdded;
  std::function<void(uint32_t name)> globalRemoved;
};

class Connection {
 public:
  // Connects and binds. Throws WaylandError naming what is missing: the
  // compositor, or one of the globals the program cannot do without.
  Connection(const RunEnvironment& environment, GlobalWatch watch);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  wl_display* Display() const noexcept { return display_.get(); }
  wl_compositor* Compositor() const noexcept { return compositor_.get(); }
  wl_shm* Shm() const noexcept { return shm_.get(); }
  zwlr_layer_shell_v1* LayerShell() const noexcept { return layerShell_.get(); }
  zwlr_screencopy_manager_v1* Screencopy() const noexcept { return screencopy_.get(); }
  wp_viewporter* Viewporter() const noexcept { return viewporter_.get(); }

  // Every output announced and not removed, in the order announced.
  const std::vector<std::unique_ptr<Output>>& Outputs() const noexcept { return outputs_; }
  // The output the picture comes from and the windowed frame drifts on: the
  // one at the layout's origin, else the first ready one. Null: none.
  const Output* FirstOutput() const noexcept;
  // True once after outputs were added, removed or changed.
  bool TakeOutputsChanged() noexcept;

  // A round trip; throws WaylandError when the connection failed.
  void Roundtrip();
  // Sends what is queued, then waits up to `timeoutMs` (-1: without end) for
  // events or for `wakeFd` to become readable, and handles the events that
  // came. Throws WaylandError when the connection failed.
  void Wait(int timeoutMs, int wakeFd);
  // The message for a failed connection, empty while it works.
  std::string Failure() const;
  // The globals bound, with their versions, for --verbose.
  std::string BoundGlobals() const;

 private:
  static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  static void OnGlobalRemove(void* data, wl_registry* registry, uint32_t name);
  void AddOutput(uint32_t name, uint32_t version);
  void WatchXdgOutput(Output& output);

  GlobalWatch watch_;
  DisplayPtr display_;
  RegistryPtr registry_;
  CompositorPtr compositor_;
  ShmPtr shm_;
  LayerShellPtr layerShell_;
  ScreencopyManagerPtr screencopy_;
  ViewporterPtr viewporter_;
  XdgOutputManagerPtr xdgOutputManager_;
  std::vector<std::unique_ptr<Output>> outputs_;
  bool outputsChanged_ = false;
};

}  // namespace rollimar::wayland
