// get_layer_surface on the overlay layer, its configure and closed events,
// and the frame callbacks of its commits.
#include "overlay.h"

#include <algorithm>
#include <utility>

namespace rollimar::wayland {

// Covers one output with a layer surface and tracks when it may be drawn. The constructor commits
// without a buffer, and OnConfigure then brings the size that makes the overlay Configured. From
// there each Commit leaves a frame callback outstanding until OnFrameDone clears it, which paces
// the drawing. Size and scale changes gather in one flag that TakeResized hands out. The listeners
// hold this object's address and output_ is a reference, so the Output must outlive the overlay.
Overlay::Overlay(const Connection& connection, const Output& output)
    : output_(output), surface_(wl_compositor_create_surface(connection.Compositor())), scale_(output.scale) {
  layerSurface_.reset(zwlr_layer_shell_v1_get_layer_surface(
      connection.LayerShell(), surface_.get(), output.output.get(), ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "rollimar"));
  static const zwlr_layer_surface_v1_listener listener = {.configure = &Overlay::OnConfigure,
                                                          .closed = &Overlay::OnClosed};
  zwlr_layer_surface_v1_add_listener(layerSurface_.get(), &listener, this);
  // Size 0 x 0 anchored to all four edges: the output's whole size.
  zwlr_layer_surface_v1_set_size(layerSurface_.get(), 0, 0);
  zwlr_layer_surface_v1_set_anchor(layerSurface_.get(),
                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  // Minus one lets the surface run under or over the strips that panels reserve, where 0 would
  // have it kept clear of them.
  zwlr_layer_surface_v1_set_exclusive_zone(layerSurface_.get(), -1);
  zwlr_layer_surface_v1_set_keyboard_interactivity(layerSurface_.get(),
                                                   ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
  // The first commit has no buffer: the compositor answers with configure.
  wl_surface_commit(surface_.get());
}

Overlay::~Overlay() {
  // The layer surface is a role on the wl_surface, so it has to go before the surface does.
  callback_.reset();
  layerSurface_.reset();
  surface_.reset();
}

bool Overlay::TakeResized() noexcept { return std::exchange(resized_, false); }

void Overlay::FollowOutput() {
  if (output_.scale == scale_) return;
  scale_ = output_.scale;
  resized_ = true;
}

void Overlay::Commit(wl_buffer* buffer, int32_t bufferScale, int32_t bufferWidth, int32_t bufferHeight) {
  wl_surface_set_buffer_scale(surface_.get(), bufferScale);
  wl_surface_attach(surface_.get(), buffer, 0, 0);
  // Damage is given in buffer pixels, so the buffer's size goes in without dividing by the scale.
  wl_surface_damage_buffer(surface_.get(), 0, 0, bufferWidth, bufferHeight);
  // The callback request belongs to the next commit, so it has to come before wl_surface_commit.
  callback_.reset(wl_surface_frame(surface_.get()));
  static const wl_callback_listener listener = {.done = &Overlay::OnFrameDone};
  wl_callback_add_listener(callback_.get(), &listener, this);
  wl_surface_commit(surface_.get());
}

void Overlay::OnConfigure(void* data, zwlr_layer_surface_v1* surface, uint32_t serial, uint32_t width,
                          uint32_t height) {
  auto& self = *static_cast<Overlay*>(data);
  zwlr_layer_surface_v1_ack_configure(surface, serial);
  // Sizes beyond what a buffer can hold are the compositor's fault; the
  // presenters refuse them with a message.
  const auto w = static_cast<int32_t>(std::min<uint32_t>(width, 1u << 20));
  const auto h = static_cast<int32_t>(std::min<uint32_t>(height, 1u << 20));
  // A configure that repeats the known size and scale raises no flag. The comparison has to come
  // before the three fields are overwritten.
  if (w != self.width_ || h != self.height_ || self.output_.scale != self.scale_) self.resized_ = true;
  self.scale_ = self.output_.scale;
  self.width_ = w;
  self.height_ = h;
}

void Overlay::OnClosed(void* data, zwlr_layer_surface_v1*) { static_cast<Overlay*>(data)->closed_ = true; }

void Overlay::OnFrameDone(void* data, wl_callback*, uint32_t) { static_cast<Overlay*>(data)->callback_.reset(); }

}  // namespace rollimar::wayland
