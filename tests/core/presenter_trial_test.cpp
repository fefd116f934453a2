// The presenter choice: the environment's words for both shells, the paths
// forced or skipped, the trial's phases on scripted costs, and that the
// path Auto ends on costs at most 10 % more per frame than the cheaper one,
// measured on a coarse clock with uneven frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "presenter_trial.h"

namespace rollimar {
namespace {

TEST(PresenterTrial, EnvironmentWords) {
  const struct {
    const char* value;
    PresenterChoice windows;
    PresenterChoice x11;
  } cases[] = {
      {nullptr, PresenterChoice::Auto, PresenterChoice::Auto},
      {"", PresenterChoice::Auto, PresenterChoice::Auto},
      {"auto", PresenterChoice::Auto, PresenterChoice::Auto},
      {"gdi", PresenterChoice::Own, PresenterChoice::Auto},
      {"GDI", PresenterChoice::Own, PresenterChoice::Auto},
      {"direct3d", PresenterChoice::Delegated, PresenterChoice::Auto},
      {"Direct3D", PresenterChoice::Delegated, PresenterChoice::Auto},
      {"client", PresenterChoice::Auto, PresenterChoice::Own},
      {"Server", PresenterChoice::Auto, PresenterChoice::Delegated},
      {"d3d", PresenterChoice::Auto, PresenterChoice::Auto},
      {"gdi ", PresenterChoice::Auto, PresenterChoice::Auto},
      {"direct3d11", PresenterChoice::Auto, PresenterChoice::Auto},
      {"serv", PresenterChoice::Auto, PresenterChoice::Auto},
  };
  for (const auto& c : cases) {
    const char* shown = c.value == nullptr ? "(none)" : c.value;
    EXPECT_EQ(ParseWindowsPresenter(c.value), c.windows) << shown;
    EXPECT_EQ(ParseX11Presenter(c.value), c.x11) << shown;
  }
}

TEST(PresenterTrial, InjectedFailureWords) {
  const struct {
    const char* value;
    bool atCreation;
    uint32_t atPresent;
  } cases[] = {
      {nullptr, false, 0},         {"", false, 0},
      {"create", true, 0},         {"present:1", false, 1},
      {"present:120", false, 120}, {"present:0", false, 0},
      {"present:", false, 0},      {"present:-3", false, 0},
      {"present:12x", false, 0},   {"present:99999999999", false, 0},
      {"Create", false, 0},
  };
  for (const auto& c : cases) {
    const InjectedFailure failure = ParseInjectedFailure(c.value);
    const char* shown = c.value == nullptr ? "(none)" : c.value;
    EXPECT_EQ(failure.atCreation, c.atCreation) << shown;
    EXPECT_EQ(failure.atPresent, c.atPresent) << shown;
  }
}

TEST(PresenterTrial, StillAfterWords) {
  const struct {
    const char* value;
    uint32_t frames;
  } cases[] = {{nullptr, 0}, {"", 0}, {"0", 0}, {"1", 1}, {"25", 25}, {"-2", 0}, {"25 ", 0}, {"99999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseStillAfter(c.value), c.frames) << (c.value ? c.value : "(none)");
}

TEST(PresenterTrial, ForcedAndSkippedPathsHoldForTheWholeRun) {
  const TrialConditions hardware{true, false, false};
  const struct {
    PresenterChoice choice;
    TrialConditions conditions;
    PresentPath path;
    TrialOutcome outcome;
  } cases[] = {
      {PresenterChoice::Own, hardware, PresentPath::Own, TrialOutcome::Forced},
      {PresenterChoice::Delegated, hardware, PresentPath::Delegated, TrialOutcome::Forced},
      // Forced on a software adapter or remote: the user asked for it.
      {PresenterChoice::Delegated, {true, true, true}, PresentPath::Delegated, TrialOutcome::Forced},
      {PresenterChoice::Delegated, {false, false, false}, PresentPath::Own, TrialOutcome::Failed},
      {PresenterChoice::Auto, {false, false, false}, PresentPath::Own, TrialOutcome::Skipped},
      {PresenterChoice::Auto, {true, true, false}, PresentPath::Own, TrialOutcome::Skipped},
      {PresenterChoice::Auto, {true, false, true}, PresentPath::Own, TrialOutcome::Skipped},
  };
  for (const auto& c : cases) {
    PresenterTrial trial(c.choice, c.conditions);
    for (uint64_t frame = 1; frame <= 1000; ++frame) {
      ASSERT_EQ(trial.Path(), c.path) << static_cast<int>(c.choice) << " frame " << frame;
      trial.FrameShown(frame * 1000);
    }
    EXPECT_EQ(trial.Outcome(), c.outcome);
  }
}

// Runs `frames` frames, each costing what `costOf` says for its path, and
// hands the trial the total read from a clock of `resolution`. Returns the
// paths taken.
template <typename CostOf>
std::vector<PresentPath> RunFrames(PresenterTrial& trial, int frames, uint64_t resolution, CostOf costOf) {
  std::vector<PresentPath> paths;
  uint64_t total = 0;
  for (int frame = 0; frame < frames; ++frame) {
    const PresentPath path = trial.Path();
    paths.push_back(path);
    total += costOf(path, frame);
    trial.FrameShown(resolution == 0 ? total : total / resolution * resolution);
  }
  return paths;
}

TEST(PresenterTrial, MeasuresEachPathAfterItsWarmUpAndKeepsTheCheaper) {
  const TrialPlan plan{10, 40, 400, 0};
  const struct {
    uint64_t own;
    uint64_t delegated;
    PresentPath kept;
    // The delegated path's measured frames: all 40, or fewer once its cost
    // has passed the own path's 40 frames and it can only lose.
    int delegatedMeasured;
  } cases[] = {
      {100, 40, PresentPath::Delegated, 40},
      {100, 100, PresentPath::Own, 40},  // a tie keeps the own path
      {100, 160, PresentPath::Own, 25},
      {100, 1000, PresentPath::Own, 4},  // a software renderer
  };
  for (const auto& c : cases) {
    PresenterTrial trial(PresenterChoice::Auto, TrialConditions{true, false, false}, plan);
    // The first frames of each path (device creation, the first present,
    // the shader's translation) cost far more; the warm-up leaves them out.
    const std::vector<PresentPath> paths = RunFrames(trial, 200, 0, [&](PresentPath path, int frame) -> uint64_t {
      const bool warmingUp = frame < 3 || (frame >= 50 && frame < 53);
      return (path == PresentPath::Own ? c.own : c.delegated) * (warmingUp ? 50 : 1);
    });
    const int delegatedEnd = 60 + c.delegatedMeasured;
    for (int frame = 0; frame < 200; ++frame) {
      const PresentPath expected = frame < 50             ? PresentPath::Own
                                   : frame < delegatedEnd ? PresentPath::Delegated
                                                          : c.kept;
      ASSERT_EQ(paths[frame], expected) << c.own << " / " << c.delegated << " frame " << frame;
    }
    EXPECT_EQ(trial.Outcome(), TrialOutcome::Measured);
    EXPECT_DOUBLE_EQ(trial.OwnCostPerFrame(), static_cast<double>(c.own));
    EXPECT_DOUBLE_EQ(trial.DelegatedCostPerFrame(), static_cast<double>(c.delegated));
  }
}

TEST(PresenterTrial, AutoEndsAtMostTenPercentAboveTheCheaperPath) {
  // The process clock moves in scheduler ticks of 15.625 ms (in 100 ns);
  // frames vary by up to ±30 %. Costs per frame from a software renderer's
  // 20 ms down to a GPU's 0.3 ms, close pairs included.
  constexpr uint64_t kTick = 156'250;
  const TrialPlan plan{10, 40, 400, kTick};
  const double msPerFrame[] = {0.3, 0.5, 0.56, 1.0, 1.12, 2.0, 2.25, 3.6, 4.0, 4.3, 5.0, 8.0, 10.0, 11.5, 20.0};
  for (const double own : msPerFrame) {
    for (const double delegated : msPerFrame) {
      uint32_t state = 12345;
      const auto jitter = [&state] {
        state = state * 1664525u + 1013904223u;
        return 0.7 + 0.6 * static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
      };
      PresenterTrial trial(PresenterChoice::Auto, TrialConditions{true, false, false}, plan);
      RunFrames(trial, 2000, kTick, [&](PresentPath path, int) {
        return static_cast<uint64_t>((path == PresentPath::Own ? own : delegated) * 10'000 * jitter());
      });
      ASSERT_EQ(trial.Outcome(), TrialOutcome::Measured) << own << " / " << delegated;
      const double kept = trial.Path() == PresentPath::Own ? own : delegated;
      EXPECT_LE(kept, 1.1 * std::min(own, delegated)) << own << " ms / " << delegated << " ms";
    }
  }
}

TEST(PresenterTrial, FailureReturnsToTheOwnPathForGood) {
  const TrialPlan plan{10, 40, 400, 0};
  for (const int failAt : {55, 70, 150}) {
    PresenterTrial trial(PresenterChoice::Auto, TrialConditions{true, false, false}, plan);
    const auto cost = [](PresentPath path, int) -> uint64_t { return path == PresentPath::Own ? 100 : 10; };
    const std::vector<PresentPath> before = RunFrames(trial, failAt, 0, cost);
    ASSERT_EQ(before.back(), PresentPath::Delegated) << failAt;
    trial.DelegatedFailed();
    const std::vector<PresentPath> after = RunFrames(trial, 500, 0, cost);
    EXPECT_EQ(std::count(after.begin(), after.end(), PresentPath::Delegated), 0) << failAt;
    EXPECT_EQ(trial.Outcome(), TrialOutcome::Failed);
  }
  PresenterTrial forced(PresenterChoice::Delegated, TrialConditions{true, false, false});
  forced.DelegatedFailed();
  EXPECT_EQ(forced.Path(), PresentPath::Own);
}

TEST(PresenterTrial, ClockRunningBackwardsAddsNothing) {
  PresenterTrial trial(PresenterChoice::Auto, TrialConditions{true, false, false}, TrialPlan{1, 4, 4, 0});
  for (const uint64_t cost : {1000u, 2000u, 500u, 3000u, 3000u}) trial.FrameShown(cost);
  EXPECT_DOUBLE_EQ(trial.OwnCostPerFrame(), 500.0);
  for (const uint64_t cost : {3100u, 3200u, 3300u, 3400u, 3500u}) trial.FrameShown(cost);
  EXPECT_EQ(trial.Outcome(), TrialOutcome::Measured);
  EXPECT_DOUBLE_EQ(trial.DelegatedCostPerFrame(), 100.0);
  EXPECT_EQ(trial.Path(), PresentPath::Delegated);
}

}  // namespace
}  // namespace rollimar
