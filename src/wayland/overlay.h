// One overlay layer surface on one output: anchored to every edge, covering
// even the areas other surfaces reserve, taking the keyboard. It knows the
// size the compositor gave it, in the output's pixels, whether a frame
// callback is outstanding (while it is, nothing is drawn for it), and
// whether the compositor closed it.
#pragma once

#include <cstdint>

#include "connection.h"

namespace rollimar::wayland {

class Overlay {
 public:
  Overlay(const Connection& connection, const Output& output);
  ~Overlay();
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  const Output& OutputShown() const noexcept { return output_; }
  wl_surface* Surface() const noexcept { return surface_.get(); }

  bool Configured() const noexcept { return width_ > 0 && height_ > 0; }
  // The size in surface units the compositor gave, and in pixels at the
  // output's scale.
  int32_t Width() const noexcept { return width_; }
  int32_t Height() const noexcept { return height_; }
  int32_t Scale() const noexcept { return scale_; }
  int32_t PixelWidth() const noexcept { return width_ * scale_; }
  int32_t PixelHeight() const noexcept { return height_ * scale_; }
  // True once after the size or the scale changed.
  bool TakeResized() noexcept;
  bool Closed() const noexcept { return closed_; }
  // No frame callback outstanding: the compositor wants a frame.
  bool WantsFrame() const noexcept { return Configured() && !closed_ && !callback_; }

  // Attaches `buffer` over the whole surface at `bufferScale` and commits,
  // asking for a frame callback.
  void Commit(wl_buffer* buffer, int32_t bufferScale, int32_t bufferWidth, int32_t bufferHeight);
  // The output's scale may have changed: takes it for the next frame.
  void FollowOutput();

 private:
  static void OnConfigure(void* data, zwlr_layer_surface_v1* surface, uint32_t serial, uint32_t width, uint32_t height);
  static void OnClosed(void* data, zwlr_layer_surface_v1* surface);
  static void OnFrameDone(void* data, wl_callback* callback, uint32_t time);

  const Output& output_;
  SurfacePtr surface_;
  LayerSurfacePtr layerSurface_;
  CallbackPtr callback_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t scale_ = 1;
  bool resized_ = false;
  bool closed_ = false;
};

}  // namespace rollimar::wayland
