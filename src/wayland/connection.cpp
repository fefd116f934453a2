// The registry, the globals' binding and the outputs' listeners.
#include "connection.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "shm_buffer.h"

namespace rollimar::wayland {

namespace {

template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface& interface, uint32_t offered, uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

Output& OutputOf(void* data) { return *static_cast<Output*>(data); }

void OnGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                int32_t transform) {
  OutputOf(data).transform = transform;
}

void OnMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  OutputOf(data).modeWidth = width;
  OutputOf(data).modeHeight = height;
}

void OnDone(void* data, wl_output*) {
  Output& output = OutputOf(data);
  output.ready = true;
  // From version 3 on xdg_output's state ends with wl_output.done.
  if (output.xdgOutput && zxdg_output_v1_get_version(output.xdgOutput.get()) >= 3) output.xdgReady = true;
  if (output.changed != nullptr) *output.changed = true;
}

void OnScale(void* data, wl_output*, int32_t factor) { OutputOf(data).scale = std::max(factor, 1); }

void OnName(void* data, wl_output*, const char* name) { OutputOf(data).name = name; }

void OnDescription(void*, wl_output*, const char*) {}

void OnLogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
  OutputOf(data).x = x;
  OutputOf(data).y = y;
}

void OnLogicalSize(void*, zxdg_output_v1*, int32_t, int32_t) {}

void OnXdgDone(void* data, zxdg_output_v1*) { OutputOf(data).xdgReady = true; }

void OnXdgName(void* data, zxdg_output_v1*, const char* name) {
  if (OutputOf(data).name.empty()) OutputOf(data).name = name;
}

void OnXdgDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {
    .logical_position = OnLogicalPosition,
    .logical_size = OnLogicalSize,
    .done = OnXdgDone,
    .name = OnXdgName,
    .description = OnXdgDescription,
};

}  // namespace

int32_t Output::PixelWidth() const noexcept { return (transform & 1) != 0 ? modeHeight : modeWidth; }
int32_t Output::PixelHeight() const noexcept { return (transform & 1) != 0 ? modeWidth : modeHeight; }

Connection::Connection(const RunEnvironment& environment, GlobalWatch watch) : watch_(std::move(watch)) {
  display_.reset(wl_display_connect(nullptr));
  if (!display_) {
    throw WaylandError("no Wayland compositor at " + environment.socketName + ": " + std::strerror(errno));
  }
  registry_.reset(wl_display_get_registry(display_.get()));
  static const wl_registry_listener listener = {.global = &Connection::OnGlobal,
                                                .global_remove = &Connection::OnGlobalRemove};
  wl_registry_add_listener(registry_.get(), &listener, this);
  Roundtrip();
  if (!compositor_) throw WaylandError("the compositor offers no wl_compositor");
  if (!shm_) throw WaylandError("the compositor offers no wl_shm (shared-memory buffers)");
  if (!layerShell_) {
    throw WaylandError(
        "the compositor offers no zwlr_layer_shell_v1 (the wlroots layer shell), so nothing can cover its outputs");
  }
  // The outputs' first state.
  Roundtrip();
}

Connection::~Connection() {
  outputs_.clear();
  xdgOutputManager_.reset();
  viewporter_.reset();
  screencopy_.reset();
  layerShell_.reset();
  shm_.reset();
  compositor_.reset();
  registry_.reset();
  if (display_) wl_display_flush(display_.get());
}

void Connection::OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  auto& self = *static_cast<Connection*>(data);
  const std::string_view kind = interface;
  if (kind == wl_compositor_interface.name && !self.compositor_) {
    self.compositor_.reset(Bind<wl_compositor>(registry, name, wl_compositor_interface, version, 4));
  } else if (kind == wl_shm_interface.name && !self.shm_) {
    self.shm_.reset(Bind<wl_shm>(registry, name, wl_shm_interface, version, 1));
  } else if (kind == zwlr_layer_shell_v1_interface.name && !self.layerShell_) {
    self.layerShell_.reset(Bind<zwlr_layer_shell_v1>(registry, name, zwlr_layer_shell_v1_interface, version, 4));
  } else if (kind == zwlr_screencopy_manager_v1_interface.name && !self.screencopy_) {
    self.screencopy_.reset(
        Bind<zwlr_screencopy_manager_v1>(registry, name, zwlr_screencopy_manager_v1_interface, version, 3));
  } else if (kind == wp_viewporter_interface.name && !self.viewporter_) {
    self.viewporter_.reset(Bind<wp_viewporter>(registry, name, wp_viewporter_interface, version, 1));
  } else if (kind == zxdg_output_manager_v1_interface.name && !self.xdgOutputManager_) {
    self.xdgOutputManager_.reset(
        Bind<zxdg_output_manager_v1>(registry, name, zxdg_output_manager_v1_interface, version, 3));
    for (const auto& output : self.outputs_) self.WatchXdgOutput(*output);
  } else if (kind == wl_output_interface.name) {
    self.AddOutput(name, version);
  } else if (kind == wl_seat_interface.name && self.watch_.seatAdded) {
    self.watch_.seatAdded(registry, name, version);
  }
}

void Connection::OnGlobalRemove(void* data, wl_registry*, uint32_t name) {
  auto& self = *static_cast<Connection*>(data);
  // What shows an output goes before the output does.
  if (self.watch_.globalRemoved) self.watch_.globalRemoved(name);
  const auto gone = std::remove_if(self.outputs_.begin(), self.outputs_.end(),
                                   [name](const auto& output) { return output->globalName == name; });
  if (gone != self.outputs_.end()) {
    self.outputs_.erase(gone, self.outputs_.end());
    self.outputsChanged_ = true;
  }
}

void Connection::AddOutput(uint32_t name, uint32_t version) {
  auto output = std::make_unique<Output>();
  output->globalName = name;
  output->changed = &outputsChanged_;
  output->output.reset(Bind<wl_output>(registry_.get(), name, wl_output_interface, version, 4));
  static const wl_output_listener listener = {
      .geometry = OnGeometry,
      .mode = OnMode,
      .done = OnDone,
      .scale = OnScale,
      .name = OnName,
      .description = OnDescription,
  };
  wl_output_add_listener(output->output.get(), &listener, output.get());
  WatchXdgOutput(*output);
  outputs_.push_back(std::move(output));
  outputsChanged_ = true;
}

void Connection::WatchXdgOutput(Output& output) {
  if (!xdgOutputManager_ || output.xdgOutput) return;
  output.xdgOutput.reset(zxdg_output_manager_v1_get_xdg_output(xdgOutputManager_.get(), output.output.get()));
  zxdg_output_v1_add_listener(output.xdgOutput.get(), &kXdgOutputListener, &output);
}

const Output* Connection::FirstOutput() const noexcept {
  const Output* first = nullptr;
  for (const auto& output : outputs_) {
    if (!output->Ready()) continue;
    if (output->x == 0 && output->y == 0) return output.get();
    if (first == nullptr) first = output.get();
  }
  return first;
}

bool Connection::TakeOutputsChanged() noexcept { return std::exchange(outputsChanged_, false); }

void Connection::Roundtrip() {
  if (wl_display_roundtrip(display_.get()) < 0) throw WaylandError(Failure());
}

void Connection::Wait(int timeoutMs, int wakeFd) {
  wl_display* const display = display_.get();
  while (wl_display_prepare_read(display) != 0) {
    if (wl_display_dispatch_pending(display) < 0) throw WaylandError(Failure());
  }
  // A full socket (a compositor that does not read) is no failure: the rest
  // goes out when it reads again.
  short wanted = POLLIN;
  if (wl_display_flush(display) < 0) {
    if (errno != EAGAIN) {
      wl_display_cancel_read(display);
      throw WaylandError(Failure().empty() ? "the compositor went away" : Failure());
    }
    wanted |= POLLOUT;
  }
  pollfd fds[2] = {{wl_display_get_fd(display), wanted, 0}, {wakeFd, POLLIN, 0}};
  const int ready = poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    if (wl_display_read_events(display) < 0) throw WaylandError(Failure());
  } else {
    wl_display_cancel_read(display);
  }
  if (wl_display_dispatch_pending(display) < 0) throw WaylandError(Failure());
}

std::string Connection::Failure() const {
  const int error = wl_display_get_error(display_.get());
  if (error == 0) return "";
  if (error == EPROTO) {
    const wl_interface* interface = nullptr;
    uint32_t id = 0;
    const uint32_t code = wl_display_get_protocol_error(display_.get(), &interface, &id);
    return std::string("the compositor ended the connection: protocol error ") + std::to_string(code) + " on " +
           (interface != nullptr ? interface->name : "an unknown object");
  }
  // A closed or reset socket is the compositor's end; anything else is ours
  // (no file descriptor or memory left to send a request with).
  if (error == EPIPE || error == ECONNRESET) return "the compositor went away";
  return std::string("the connection to the compositor failed: ") + std::strerror(error);
}

std::string Connection::BoundGlobals() const {
  std::string text;
  const auto add = [&text](const void* proxy, const char* name) {
    if (proxy == nullptr) return;
    if (!text.empty()) text += ", ";
    text += std::string(name) + " " +
            std::to_string(wl_proxy_get_version(static_cast<wl_proxy*>(const_cast<void*>(proxy))));
  };
  add(compositor_.get(), "wl_compositor");
  add(shm_.get(), "wl_shm");
  add(layerShell_.get(), "zwlr_layer_shell_v1");
  add(screencopy_.get(), "zwlr_screencopy_manager_v1");
  add(viewporter_.get(), "wp_viewporter");
  add(xdgOutputManager_.get(), "zxdg_output_manager_v1");
  if (!outputs_.empty()) add(outputs_.front()->output.get(), "wl_output");
  return text;
}

}  // namespace rollimar::wayland
