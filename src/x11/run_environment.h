// rollimar's run environment: the variables that change where and how it
// draws, read once at the program's entry and passed down from there. No
// other file of rollimar reads the environment.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "road_trial.h"

namespace rollimar::x11 {

struct RunEnvironment {
  // ROLLIMAR_PRESENTER: "client", "server" or "auto" in any case; anything
  // else, or nothing, is auto.
  RoadChoice road = RoadChoice::Auto;
  // ROLLIMAR_DISABLE_AVX2=1: the portable pixel paths on an AVX2 CPU.
  bool portablePixels = false;
  // XSCREENSAVER_WINDOW as the daemon (or a locker) gave it, unparsed.
  std::optional<std::string> daemonWindow;
  // PATH, where the daemon's image helper is looked for.
  std::string path;
};

// The environment from `lookup` (a variable's value, or nullptr).
RunEnvironment RunEnvironmentFrom(const std::function<const char*(const char*)>& lookup);
// The environment of this process.
RunEnvironment ReadRunEnvironment();

}  // namespace rollimar::x11
