// One move-only owner per kind of Wayland object, named by the request that
// frees it: most go with their interface's destroy request, outputs and seats
// with release where the bound version has it. Nothing is freed by hand
// anywhere else in the program.
#pragma once

#include <wayland-client.h>

#include <memory>

#include "viewporter-client.h"
#include "wlr-layer-shell-client.h"
#include "wlr-screencopy-client.h"
#include "xdg-output-client.h"

namespace rollimar::wayland {

// The display is the connection itself, not an object on it, so it has a deleter of its own. Every
// other handle's proxy belongs to this connection: a DisplayPtr has to outlive them all, which as
// a class member means being declared before them.
struct DisplayDisconnect {
  void operator()(wl_display* display) const noexcept { wl_display_disconnect(display); }
};
using DisplayPtr = std::unique_ptr<wl_display, DisplayDisconnect>;

// wl_output.release and wl_seat.release came with versions 3 and 5; before
// them the proxy alone is destroyed.
inline void ReleaseOutput(wl_output* output) {
  // The version compared is the one the object was bound with. An output bound at 2 fails 2 >= 3
  // and loses only its client-side proxy, because sending release to it would be a protocol error;
  // one bound at 3 sends release, which frees the proxy too.
  if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
    wl_output_release(output);
  } else {
    wl_output_destroy(output);
  }
}
inline void ReleaseSeat(wl_seat* seat) {
  if (wl_seat_get_version(seat) >= WL_SEAT_RELEASE_SINCE_VERSION) {
    wl_seat_release(seat);
  } else {
    wl_seat_destroy(seat);
  }
}
inline void ReleaseKeyboard(wl_keyboard* keyboard) {
  // A keyboard inherits its seat's version, but its release came with version 3, not 5. With a
  // seat bound at 4, the keyboard is released while the seat itself is only destroyed.
  if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
    wl_keyboard_release(keyboard);
  } else {
    wl_keyboard_destroy(keyboard);
  }
}
inline void ReleasePointer(wl_pointer* pointer) {
  if (wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) {
    wl_pointer_release(pointer);
  } else {
    wl_pointer_destroy(pointer);
  }
}
// The layer shell's destroy request came with version 3.
inline void ReleaseLayerShell(zwlr_layer_shell_v1* shell) {
  if (zwlr_layer_shell_v1_get_version(shell) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION) {
    zwlr_layer_shell_v1_destroy(shell);
  } else {
    // The generated destroy function always sends the request, so an older shell's proxy has to be
    // freed through the generic call. The cast holds because the generated types are opaque names
    // for wl_proxy.
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(shell));
  }
}

// How each kind is freed; the owner below picks by type.
inline void Free(wl_registry* object) { wl_registry_destroy(object); }
inline void Free(wl_compositor* object) { wl_compositor_destroy(object); }
inline void Free(wl_shm* object) { wl_shm_destroy(object); }
inline void Free(wl_output* object) { ReleaseOutput(object); }
inline void Free(wl_seat* object) { ReleaseSeat(object); }
inline void Free(wl_keyboard* object) { ReleaseKeyboard(object); }
inline void Free(wl_pointer* object) { ReleasePointer(object); }
// A layer surface gives its wl_surface a role and has to be freed before it, so a class holding
// both declares the SurfacePtr first.
inline void Free(wl_surface* object) { wl_surface_destroy(object); }
// There is no destroy request here: only the proxy goes, and a callback dropped before its done
// event never reaches its listener.
inline void Free(wl_callback* object) { wl_callback_destroy(object); }
// Buffers made from a pool keep its memory alive on the compositor's side, so the pool may be
// freed before them.
inline void Free(wl_shm_pool* object) { wl_shm_pool_destroy(object); }
inline void Free(wl_buffer* object) { wl_buffer_destroy(object); }
inline void Free(zwlr_layer_shell_v1* object) { ReleaseLayerShell(object); }
inline void Free(zwlr_layer_surface_v1* object) { zwlr_layer_surface_v1_destroy(object); }
inline void Free(zwlr_screencopy_manager_v1* object) { zwlr_screencopy_manager_v1_destroy(object); }
inline void Free(zwlr_screencopy_frame_v1* object) { zwlr_screencopy_frame_v1_destroy(object); }
inline void Free(wp_viewporter* object) { wp_viewporter_destroy(object); }
inline void Free(wp_viewport* object) { wp_viewport_destroy(object); }
inline void Free(zxdg_output_manager_v1* object) { zxdg_output_manager_v1_destroy(object); }
inline void Free(zxdg_output_v1* object) { zxdg_output_v1_destroy(object); }

// Stateless, so one deleter type serves all kinds and the overload is picked at compile time; a
// kind without one does not compile.
struct FreeByKind {
  template <typename T>
  void operator()(T* object) const noexcept {
    // The Wayland types live in the global namespace, so argument-dependent lookup does not find
    // these overloads. Only those declared above this template are seen, and a new Free has to be
    // added there.
    Free(object);
  }
};

// unique_ptr skips the deleter when it holds null, so the version queries above never get a null
// object from here.
template <typename T>
using Owned = std::unique_ptr<T, FreeByKind>;

using RegistryPtr = Owned<wl_registry>;
using CompositorPtr = Owned<wl_compositor>;
using ShmPtr = Owned<wl_shm>;
using OutputPtr = Owned<wl_output>;
using SeatPtr = Owned<wl_seat>;
using KeyboardPtr = Owned<wl_keyboard>;
using PointerPtr = Owned<wl_pointer>;
using SurfacePtr = Owned<wl_surface>;
using CallbackPtr = Owned<wl_callback>;
using ShmPoolPtr = Owned<wl_shm_pool>;
using BufferPtr = Owned<wl_buffer>;
using LayerShellPtr = Owned<zwlr_layer_shell_v1>;
using LayerSurfacePtr = Owned<zwlr_layer_surface_v1>;
using ScreencopyManagerPtr = Owned<zwlr_screencopy_manager_v1>;
using ScreencopyFramePtr = Owned<zwlr_screencopy_frame_v1>;
using ViewporterPtr = Owned<wp_viewporter>;
using ViewportPtr = Owned<wp_viewport>;
using XdgOutputManagerPtr = Owned<zxdg_output_manager_v1>;
using XdgOutputPtr = Owned<zxdg_output_v1>;

}  // namespace rollimar::wayland
