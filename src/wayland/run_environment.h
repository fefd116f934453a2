// rollimar-wayland's run environment: the variables that change how it
// draws, read once at the program's entry and passed down from there. No
// other file of the program reads the environment.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "road_trial.h"

namespace rollimar::wayland {

struct RunEnvironment {
  // ROLLIMAR_PRESENTER: "client", "server" or "auto" in any case; anything
  // else, or nothing, is auto.
  RoadChoice road = RoadChoice::Auto;
  // ROLLIMAR_DISABLE_AVX2=1: the portable pixel paths on an AVX2 CPU.
  bool portablePixels = false;
  // ROLLIMAR_STILL_AFTER=N, for the tests: a fixed seed, and the picture
  // stands still after N frames. 0: a normal run.
  uint32_t stillAfter = 0;
  // The compositor's socket where libwayland looks for it (WAYLAND_DISPLAY
  // in XDG_RUNTIME_DIR, or a path), for messages.
  std::string socketName;
};

// The environment from `lookup` (a variable's value, or nullptr).
RunEnvironment RunEnvironmentFrom(const std::function<const char*(const char*)>& lookup);
// The environment of this process.
RunEnvironment ReadRunEnvironment();

}  // namespace rollimar::wayland
