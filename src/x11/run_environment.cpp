// Reading rollimar's run environment, once, at the program's entry.
#include "run_environment.h"

#include <cstdlib>
#include <cstring>

namespace rollimar::x11 {

// Turns environment variables into one plain struct through a lookup function, so the same parsing
// serves the process environment and any other source of values; unset variables leave the
// defaults in place.
RunEnvironment RunEnvironmentFrom(const std::function<const char*(const char*)>& lookup) {
  RunEnvironment environment;
  environment.road = RoadChoiceFrom(lookup("ROLLIMAR_PRESENTER"), "client", "server");
  const char* portable = lookup("ROLLIMAR_DISABLE_AVX2");
  // Only the exact text "1" counts; "true" or "01" leaves this false.
  environment.portablePixels = portable != nullptr && std::strcmp(portable, "1") == 0;
  if (const char* window = lookup("XSCREENSAVER_WINDOW")) environment.daemonWindow = window;
  if (const char* path = lookup("PATH")) environment.path = path;
  return environment;
}

RunEnvironment ReadRunEnvironment() {
  return RunEnvironmentFrom([](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace rollimar::x11
