// The saver's run environment: the variables that change how a run shows its
// frames, read once when the program starts and passed down from there. No
// other file of the saver reads the environment.
#pragma once

#include <cstdint>
#include <functional>

#include "road_trial.h"

namespace rollimar {

// A failure the tests make Direct3D report, as the value of
// ROLLIMAR_PRESENTER_FAILURE: "create" fails its set-up, "present:N" its
// Nth present (counted from 1) as a removed device would. Anything else
// injects nothing.
struct InjectedFailure {
  bool atCreation = false;
  uint32_t atPresent = 0;  // 0: none
};

struct RunEnvironment {
  // ROLLIMAR_PRESENTER: "gdi", "direct3d" or "auto" in any case; anything
  // else, or nothing, is auto.
  RoadChoice road = RoadChoice::Auto;
  InjectedFailure failure;
  // The tests' switch for comparing the roads, ROLLIMAR_STILL_AFTER=N: the
  // run takes a fixed seed and its picture stands still after N frames (N
  // from 1), so every road shows the same frame. 0: a normal run.
  uint32_t stillAfter = 0;
  // ROLLIMAR_DISABLE_AVX2=1: the portable pixel paths on an AVX2 CPU.
  bool portablePixels = false;
};

// The environment from `lookup` (a variable's value, or nullptr).
RunEnvironment RunEnvironmentFrom(const std::function<const char*(const char*)>& lookup);
// The environment of this process.
RunEnvironment ReadRunEnvironment();

}  // namespace rollimar
