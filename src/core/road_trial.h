// Which road frames take to the screen. Each shell has two: its own
// enlarging and a copy (GDI on Windows, our own enlarging on X11), and one
// that hands the enlarging on (Direct3D, the X server's RENDER). The
// environment may force one; otherwise a trial measures both and keeps the
// one that costs less per frame.
#pragma once

#include <cstdint>
#include <string_view>

namespace rollimar {

enum class Road {
  Own,        // GDI; our own enlarging on X11
  Delegated,  // Direct3D; the X server's RENDER
};

enum class RoadChoice { Auto, Own, Delegated };

// A shell's word for a road, as its run environment gives it: `own` or
// `delegated` in any case; anything else (or no value: nullptr) is Auto.
RoadChoice RoadChoiceFrom(const char* value, std::string_view own, std::string_view delegated);

struct TrialConditions {
  // The delegated path could be set up.
  bool delegatedAvailable = false;
  // A software adapter or a remote session: the delegated path costs more
  // there, so Auto keeps the own path without a trial.
  bool softwareAdapter = false;
  bool remoteSession = false;
};

// Each road is measured until its cost reaches this many resolutions of the
// cost clock, so two readings each a resolution off cannot turn a choice
// more than 10 % worse than the other.
inline constexpr uint32_t kTrialResolutions = 20;

// Frame counts and the cost clock's resolution, in the caller's cost units
// (100 ns for GetProcessTimes, which moves in whole scheduler ticks). The
// defaults are the plan every shell uses: a short warm-up, since the first
// frames of a road (a device, a swap chain, the first presents) are left
// out of its measure, and on a road that loses every frame costs the
// machine several of the other's.
struct TrialPlan {
  // At least one: the first frame's reading starts the measurement.
  uint32_t warmUpFrames = 5;
  // Each road is measured for at least this many frames and until its cost
  // reaches kTrialResolutions resolutions; but for no more than
  // maximumFrames.
  uint32_t measuredFrames = 40;
  uint32_t maximumFrames = 400;
  uint64_t costResolution = 0;
};

enum class TrialOutcome {
  Running,   // still measuring
  Forced,    // the environment chose the path
  Skipped,   // Auto without a trial: no delegated path, software or remote
  Measured,  // Auto after the trial
  Failed,    // the delegated path failed; the own path for the rest of the run
};

// Starts on the own path: warm-up frames, the measured own frames, warm-up
// frames on the delegated path, its measured frames, then the cheaper one
// per frame (the own one on a tie). The delegated measurement ends early,
// on the own path, as soon as its cost so far already decides that way.
class RoadTrial {
 public:
  RoadTrial(RoadChoice choice, const TrialConditions& conditions, const TrialPlan& plan = {});

  // The path for the next frame.
  Road Next() const noexcept { return path_; }
  TrialOutcome Outcome() const noexcept { return outcome_; }

  // One frame was presented on Next(); `cost` is the process's cost so far
  // (cumulative: CPU time, with the X server's share on X11).
  void FrameShown(uint64_t cost);
  // The delegated path failed: the own path from the next frame on.
  void DelegatedFailed();

  // The measured cost per frame of each path, 0 until measured.
  double OwnCostPerFrame() const noexcept { return own_.PerFrame(); }
  double DelegatedCostPerFrame() const noexcept { return delegated_.PerFrame(); }

 private:
  enum class Phase { OwnWarmUp, OwnMeasure, DelegatedWarmUp, DelegatedMeasure, Done };
  struct Measure {
    uint32_t frames = 0;
    uint64_t cost = 0;
    double PerFrame() const noexcept { return frames == 0 ? 0.0 : static_cast<double>(cost) / frames; }
  };

  bool MeasureComplete(const Measure& measure) const noexcept;
  bool DelegatedAlreadyLost() const noexcept;
  void Decide(Road path);

  TrialPlan plan_;
  Road path_ = Road::Own;
  TrialOutcome outcome_ = TrialOutcome::Running;
  Phase phase_ = Phase::Done;
  uint32_t phaseFrames_ = 0;
  uint64_t phaseStartCost_ = 0;
  uint64_t lastCost_ = 0;
  Measure own_;
  Measure delegated_;
};

}  // namespace rollimar
