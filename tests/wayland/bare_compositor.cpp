// A compositor for the tests that offers only wl_compositor, wl_shm and one
// wl_output, and no layer shell: enough for a client to connect and look at
// the globals. Its objects do nothing. It listens on the socket named on the
// command line (in XDG_RUNTIME_DIR) until SIGTERM.
#include <wayland-server.h>

#include <csignal>
#include <cstdio>

namespace {

void BindInert(wl_client* client, void* data, uint32_t version, uint32_t id) {
  const auto* interface = static_cast<const wl_interface*>(data);
  if (wl_resource_create(client, interface, static_cast<int>(version), id) == nullptr) wl_client_post_no_memory(client);
}

int OnTerminate(int, void* data) {
  wl_display_terminate(static_cast<wl_display*>(data));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bare_compositor SOCKET-NAME\n");
    return 2;
  }
  wl_display* display = wl_display_create();
  if (display == nullptr || wl_display_add_socket(display, argv[1]) != 0) {
    std::fprintf(stderr, "bare compositor: cannot listen on %s\n", argv[1]);
    return 1;
  }
  wl_global_create(display, &wl_compositor_interface, 4, const_cast<wl_interface*>(&wl_compositor_interface),
                   BindInert);
  wl_global_create(display, &wl_output_interface, 3, const_cast<wl_interface*>(&wl_output_interface), BindInert);
  wl_display_init_shm(display);
  wl_event_loop* loop = wl_display_get_event_loop(display);
  wl_event_loop_add_signal(loop, SIGTERM, OnTerminate, display);
  std::puts("ready");
  std::fflush(stdout);
  wl_display_run(display);
  wl_display_destroy(display);
  return 0;
}
