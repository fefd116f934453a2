// Which road frames take to the screen. Each shell has two: its own
// enlarging and a copy (GDI on Windows, our own enlarging on X11), and one
// that hands the enlarging on (Direct3D, the X server's RENDER). The
// environment may force one; otherwise a trial measures both and keeps the
// one that costs less per frame.
#pragma once

#include <cstdint>
#include <optional>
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

// A road's measurement is complete once its cost reaches this many
// resolutions of the cost clock: two readings each a resolution off cannot
// then turn a choice more than 10 % worse than the other.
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
  // Each road is measured for at least this many frames; a measurement is
  // complete when its cost has also reached kTrialResolutions resolutions,
  // or at maximumFrames.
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

// Starts on the own road: warm-up frames and measuredFrames measured ones,
// then warm-up frames and measured ones on the delegated road, until one of
// them is certainly cheaper per frame, each cost taken with its reading
// error of one resolution either way. So a large difference is decided on
// a few ticks of a coarse clock: a delegated road that already costs more
// than the most the own road's measured frames can have cost is left at
// once. Where the two stay that close until the delegated measurement is
// complete, the own road is measured again (after a warm-up of its own)
// until it is complete too, and the cheaper per frame is kept (the own one
// on a tie).
class RoadTrial {
 public:
  RoadTrial(RoadChoice choice, const TrialConditions& conditions, const TrialPlan& plan = {});

  // The road for the next frame.
  Road Next() const noexcept { return path_; }
  TrialOutcome Outcome() const noexcept { return outcome_; }

  // One frame was presented on Next(); `cost` is the process's cost so far
  // (cumulative: CPU time, with the X server's share on X11).
  void FrameShown(uint64_t cost);
  // The delegated road's own share of a frame, measured unseen while the own
  // road shows the frames, just after the trial turned to it: `frames`
  // drawn for `cost`, on a clock of the plan's resolution. Where that share
  // alone, at its least, costs more per frame than the own road's whole
  // frame at its most, the delegated road has lost (its frames cost that
  // share and the rendering besides) and the own road is kept without a
  // frame shown on the other. True when the trial ended so.
  bool DelegatedShareMeasured(uint32_t frames, uint64_t cost);
  // The delegated road failed: the own road from the next frame on.
  void DelegatedFailed();

  // The measured cost per frame of each road, 0 until measured.
  double OwnCostPerFrame() const noexcept { return own_.PerFrame(); }
  double DelegatedCostPerFrame() const noexcept { return delegated_.PerFrame(); }

 private:
  enum class Phase {
    OwnWarmUp,
    OwnMeasure,
    DelegatedWarmUp,
    DelegatedMeasure,
    // Back on the own road, whose first measurement was too short to tell
    // the two apart.
    OwnWarmUpAgain,
    OwnMeasureAgain,
    Done,
  };
  // A road's measured frames and what they cost between two readings.
  struct Measure {
    uint32_t frames = 0;
    uint64_t cost = 0;
    double PerFrame() const noexcept { return frames == 0 ? 0.0 : static_cast<double>(cost) / frames; }
    // What the frames can have cost at least and at most per frame: each
    // reading is less than a resolution behind the cost it reads.
    double LeastPerFrame(uint64_t resolution) const noexcept;
    double MostPerFrame(uint64_t resolution) const noexcept;
  };

  bool Looked(const Measure& measure) const noexcept;
  bool Complete(const Measure& measure) const noexcept;
  bool DelegatedAlreadyLost() const noexcept;
  std::optional<Road> CertainlyCheaper() const noexcept;
  Road CheaperPerFrame() const noexcept;
  void AfterDelegatedFrame(uint64_t cost);
  void AfterOwnFrameAgain();
  void Turn(Phase phase, Road path, uint64_t cost);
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
