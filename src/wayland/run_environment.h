// What the environment asks of rollimar-wayland, read once at the program's
// entry and passed down: no other file of the program reads the environment.
// (The core reads ROLLIMAR_DISABLE_AVX2 itself, once, at its first use.)
#pragma once

#include <cstdint>
#include <string>

#include "presenter_trial.h"

namespace rollimar::wayland {

struct RunEnvironment {
  // ROLLIMAR_PRESENTER=client|server|auto: which road full-screen frames take.
  PresenterChoice presenter = PresenterChoice::Auto;
  // ROLLIMAR_STILL_AFTER=N, for the tests: a fixed seed, and the picture
  // stands still after N frames. 0: a normal run.
  uint32_t stillAfter = 0;
  // The compositor's socket as libwayland will look for it, for messages.
  std::string socketName;
};

RunEnvironment ReadRunEnvironment();

}  // namespace rollimar::wayland
