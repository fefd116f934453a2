// The program's one reader of the environment.
#include "run_environment.h"

#include <cstdlib>

namespace rollimar::wayland {

RunEnvironment ReadRunEnvironment() {
  RunEnvironment environment;
  environment.presenter = ParseX11Presenter(std::getenv("ROLLIMAR_PRESENTER"));
  environment.stillAfter = ParseStillAfter(std::getenv("ROLLIMAR_STILL_AFTER"));
  // libwayland takes WAYLAND_DISPLAY as a path when it is one, else as a
  // name in XDG_RUNTIME_DIR, and "wayland-0" when it is not set.
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const std::string name = display != nullptr && *display != '\0' ? display : "wayland-0";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (name.front() == '/') {
    environment.socketName = name;
  } else if (runtime != nullptr && *runtime != '\0') {
    environment.socketName = std::string(runtime) + "/" + name;
  } else {
    environment.socketName = name + " (XDG_RUNTIME_DIR is not set)";
  }
  return environment;
}

}  // namespace rollimar::wayland
