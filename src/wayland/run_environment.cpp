// Reading rollimar-wayland's run environment, once, at the program's entry.
#include "run_environment.h"

#include <cstdlib>
#include <cstring>

#include "value_parse.h"

namespace rollimar::wayland {

namespace {

// libwayland takes WAYLAND_DISPLAY as a path when it is one, else as a name
// in XDG_RUNTIME_DIR, and "wayland-0" when it is not set.
std::string SocketName(const char* display, const char* runtime) {
  const std::string name = display != nullptr && *display != '\0' ? display : "wayland-0";
  if (name.front() == '/') return name;
  if (runtime != nullptr && *runtime != '\0') return std::string(runtime) + "/" + name;
  return name + " (XDG_RUNTIME_DIR is not set)";
}

}  // namespace

RunEnvironment RunEnvironmentFrom(const std::function<const char*(const char*)>& lookup) {
  RunEnvironment environment;
  environment.road = RoadChoiceFrom(lookup("ROLLIMAR_PRESENTER"), "client", "server");
  const char* portable = lookup("ROLLIMAR_DISABLE_AVX2");
  environment.portablePixels = portable != nullptr && std::strcmp(portable, "1") == 0;
  const char* still = lookup("ROLLIMAR_STILL_AFTER");
  environment.stillAfter = still == nullptr ? 0 : ParseCount(still);
  environment.socketName = SocketName(lookup("WAYLAND_DISPLAY"), lookup("XDG_RUNTIME_DIR"));
  return environment;
}

RunEnvironment ReadRunEnvironment() {
  return RunEnvironmentFrom([](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace rollimar::wayland
