// The road choice: both shells' words for the roads, the paths
// forced or skipped, the trial's phases on scripted costs, and that the
// path Auto ends on costs at most 10 % more per frame than the cheaper one,
// measured on a coarse clock with uneven frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "road_trial.h"

namespace rollimar {

void PrintTo(Road road, std::ostream* os) { *os << (road == Road::Own ? "own" : "delegated"); }

namespace {

TEST(RoadTrial, EnvironmentWords) {
  const struct {
    const char* value;
    RoadChoice windows;
    RoadChoice x11;
  } cases[] = {
      {nullptr, RoadChoice::Auto, RoadChoice::Auto},
      {"", RoadChoice::Auto, RoadChoice::Auto},
      {"auto", RoadChoice::Auto, RoadChoice::Auto},
      {"gdi", RoadChoice::Own, RoadChoice::Auto},
      {"GDI", RoadChoice::Own, RoadChoice::Auto},
      {"direct3d", RoadChoice::Delegated, RoadChoice::Auto},
      {"Direct3D", RoadChoice::Delegated, RoadChoice::Auto},
      {"client", RoadChoice::Auto, RoadChoice::Own},
      {"Server", RoadChoice::Auto, RoadChoice::Delegated},
      {"d3d", RoadChoice::Auto, RoadChoice::Auto},
      {"gdi ", RoadChoice::Auto, RoadChoice::Auto},
      {"direct3d11", RoadChoice::Auto, RoadChoice::Auto},
      {"serv", RoadChoice::Auto, RoadChoice::Auto},
  };
  for (const auto& c : cases) {
    const char* shown = c.value == nullptr ? "(none)" : c.value;
    EXPECT_EQ(RoadChoiceFrom(c.value, "gdi", "direct3d"), c.windows) << shown;
    EXPECT_EQ(RoadChoiceFrom(c.value, "client", "server"), c.x11) << shown;
  }
}

TEST(RoadTrial, ForcedAndSkippedPathsHoldForTheWholeRun) {
  const TrialConditions hardware{true, false, false};
  const struct {
    RoadChoice choice;
    TrialConditions conditions;
    Road path;
    TrialOutcome outcome;
  } cases[] = {
      {RoadChoice::Own, hardware, Road::Own, TrialOutcome::Forced},
      {RoadChoice::Delegated, hardware, Road::Delegated, TrialOutcome::Forced},
      // Forced on a software adapter or remote: the user asked for it.
      {RoadChoice::Delegated, {true, true, true}, Road::Delegated, TrialOutcome::Forced},
      {RoadChoice::Delegated, {false, false, false}, Road::Own, TrialOutcome::Failed},
      {RoadChoice::Auto, {false, false, false}, Road::Own, TrialOutcome::Skipped},
      {RoadChoice::Auto, {true, true, false}, Road::Own, TrialOutcome::Skipped},
      {RoadChoice::Auto, {true, false, true}, Road::Own, TrialOutcome::Skipped},
  };
  for (const auto& c : cases) {
    RoadTrial trial(c.choice, c.conditions);
    for (uint64_t frame = 1; frame <= 1000; ++frame) {
      ASSERT_EQ(trial.Next(), c.path) << static_cast<int>(c.choice) << " frame " << frame;
      trial.FrameShown(frame * 1000);
    }
    EXPECT_EQ(trial.Outcome(), c.outcome);
  }
}

// Runs `frames` frames, each costing what `costOf` says for its path, and
// hands the trial the total read from a clock of `resolution`. Returns the
// paths taken.
template <typename CostOf>
std::vector<Road> RunFrames(RoadTrial& trial, int frames, uint64_t resolution, CostOf costOf) {
  std::vector<Road> paths;
  uint64_t total = 0;
  for (int frame = 0; frame < frames; ++frame) {
    const Road path = trial.Next();
    paths.push_back(path);
    total += costOf(path, frame);
    trial.FrameShown(resolution == 0 ? total : total / resolution * resolution);
  }
  return paths;
}

TEST(RoadTrial, MeasuresEachPathAfterItsWarmUpAndKeepsTheCheaper) {
  const TrialPlan plan{10, 40, 400, 0};
  const struct {
    uint64_t own;
    uint64_t delegated;
    Road kept;
    // The delegated path's measured frames: all 40, or fewer once its cost
    // has passed the own path's 40 frames and it can only lose.
    int delegatedMeasured;
  } cases[] = {
      {100, 40, Road::Delegated, 40},
      {100, 100, Road::Own, 40},  // a tie keeps the own path
      {100, 160, Road::Own, 25},
      {100, 1000, Road::Own, 4},  // a software renderer
  };
  for (const auto& c : cases) {
    RoadTrial trial(RoadChoice::Auto, TrialConditions{true, false, false}, plan);
    // The first frames of each path (device creation, the first present,
    // the shader's translation) cost far more; the warm-up leaves them out.
    const std::vector<Road> paths = RunFrames(trial, 200, 0, [&](Road path, int frame) -> uint64_t {
      const bool warmingUp = frame < 3 || (frame >= 50 && frame < 53);
      return (path == Road::Own ? c.own : c.delegated) * (warmingUp ? 50 : 1);
    });
    const int delegatedEnd = 60 + c.delegatedMeasured;
    for (int frame = 0; frame < 200; ++frame) {
      const Road expected = frame < 50 ? Road::Own : frame < delegatedEnd ? Road::Delegated : c.kept;
      ASSERT_EQ(paths[frame], expected) << c.own << " / " << c.delegated << " frame " << frame;
    }
    EXPECT_EQ(trial.Outcome(), TrialOutcome::Measured);
    EXPECT_DOUBLE_EQ(trial.OwnCostPerFrame(), static_cast<double>(c.own));
    EXPECT_DOUBLE_EQ(trial.DelegatedCostPerFrame(), static_cast<double>(c.delegated));
  }
}

TEST(RoadTrial, AutoEndsAtMostTenPercentAboveTheCheaperPath) {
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
      RoadTrial trial(RoadChoice::Auto, TrialConditions{true, false, false}, plan);
      RunFrames(trial, 2000, kTick, [&](Road path, int) {
        return static_cast<uint64_t>((path == Road::Own ? own : delegated) * 10'000 * jitter());
      });
      ASSERT_EQ(trial.Outcome(), TrialOutcome::Measured) << own << " / " << delegated;
      const double kept = trial.Next() == Road::Own ? own : delegated;
      EXPECT_LE(kept, 1.1 * std::min(own, delegated)) << own << " ms / " << delegated << " ms";
    }
  }
}

// The roads' stretches of frames while the trial runs, each its road and
// how many frames it lasted (warm-up included), and the road it keeps.
struct TrialRun {
  std::vector<std::pair<Road, int>> stretches;
  Road kept = Road::Own;
};

// Every frame on a road costs the same; the clock moves in whole ticks.
TrialRun RunTrial(const TrialPlan& plan, uint64_t ownCost, uint64_t delegatedCost) {
  RoadTrial trial(RoadChoice::Auto, TrialConditions{true, false, false}, plan);
  TrialRun run;
  uint64_t total = 0;
  for (int frame = 0; frame < 5000 && trial.Outcome() == TrialOutcome::Running; ++frame) {
    const Road path = trial.Next();
    if (run.stretches.empty() || run.stretches.back().first != path) run.stretches.emplace_back(path, 0);
    ++run.stretches.back().second;
    total += path == Road::Own ? ownCost : delegatedCost;
    trial.FrameShown(total / plan.costResolution * plan.costResolution);
  }
  EXPECT_EQ(trial.Outcome(), TrialOutcome::Measured) << ownCost << " / " << delegatedCost;
  run.kept = trial.Next();
  return run;
}

TEST(RoadTrial, DecidesALargeDifferenceOnAFewTicksAndMeasuresACloseOneToTheEnd) {
  // 15.625 ms ticks; each road's first stretch is 5 warm-up frames and 40
  // measured ones, where the own road costs only 2 ticks at 1 ms a frame.
  constexpr uint64_t kTick = 156'250;
  constexpr uint64_t kMs = 10'000;
  const TrialPlan plan{5, 40, 400, kTick};
  using S = std::vector<std::pair<Road, int>>;
  constexpr Road kOwn = Road::Own;
  constexpr Road kDelegated = Road::Delegated;
  const struct {
    const char* what;
    uint64_t own;
    uint64_t delegated;
    S stretches;
    Road kept;
  } cases[] = {
      // Within a few frames of its warm-up the delegated road has cost more
      // than the own road's 40 frames can have cost on their few ticks; one
      // twice as dear gets there before its 40 frames.
      {"a software renderer 20x dearer", 1 * kMs, 20 * kMs, S{{kOwn, 45}, {kDelegated, 5 + 3}}, kOwn},
      {"the same at 4K", 3 * kMs, 60 * kMs, S{{kOwn, 45}, {kDelegated, 5 + 3}}, kOwn},
      {"twice as dear", kMs / 2, 1 * kMs, S{{kOwn, 45}, {kDelegated, 5 + 35}}, kOwn},
      // Certainly cheaper after its 40 frames, on a tick or two.
      {"a graphics card", 10 * kMs, kMs * 3 / 10, S{{kOwn, 45}, {kDelegated, 5 + 40}}, kDelegated},
      // Too close for the own road's 2 ticks: the delegated road until its
      // 20 ticks, then the own road again, until one is certainly cheaper
      // (12 % dearer) or the own road too has its 20 ticks (12 % cheaper).
      {"12 % dearer", 1 * kMs, kMs * 112 / 100, S{{kOwn, 45}, {kDelegated, 5 + 276}, {kOwn, 5 + 88}}, kOwn},
      {"12 % cheaper", kMs * 112 / 100, 1 * kMs, S{{kOwn, 45}, {kDelegated, 5 + 304}, {kOwn, 5 + 274}}, kDelegated},
      // As close as that, the own road is measured until its 20 ticks too.
      {"3 % dearer", 1 * kMs, kMs * 103 / 100, S{{kOwn, 45}, {kDelegated, 5 + 301}, {kOwn, 5 + 307}}, kOwn},
      // Where the own road's first 40 frames reach 20 ticks, it is not
      // measured again.
      {"close, at 10 ms", 10 * kMs, kMs * 103 / 10, S{{kOwn, 45}, {kDelegated, 5 + 40}}, kOwn},
  };
  for (const auto& c : cases) {
    const TrialRun run = RunTrial(plan, c.own, c.delegated);
    EXPECT_EQ(run.stretches, c.stretches) << c.what;
    EXPECT_EQ(run.kept, c.kept) << c.what;
  }
}

TEST(RoadTrial, ADelegatedShareDearerThanAWholeOwnFrameEndsTheTrialUnseen) {
  // 15.625 ms ticks; the own road's 40 measured frames cost 1 ms each.
  constexpr uint64_t kTick = 156'250;
  constexpr uint64_t kMs = 10'000;
  const TrialPlan plan{5, 40, 400, kTick};
  const struct {
    const char* what;
    uint32_t frames;
    uint64_t cost;  // as read, in whole ticks
    bool ended;
  } cases[] = {
      {"a software renderer: 3 frames on 6 ticks", 3, 6 * kTick, true},
      // The own road's frames may cost up to 1.17 ms at most (2 ticks and
      // one more over 40 frames); a share of 40 frames on 3 ticks, at its
      // least 0.78 ms, may be cheaper: the delegated road is shown and
      // measured.
      {"close to a whole own frame", 40, 3 * kTick, false},
      {"a graphics card: nothing on the clock", 3, 0, false},
      {"no frames", 0, 6 * kTick, false},
  };
  for (const auto& c : cases) {
    RoadTrial trial(RoadChoice::Auto, TrialConditions{true, false, false}, plan);
    uint64_t total = 0;
    while (trial.Next() == Road::Own) {
      total += kMs;
      trial.FrameShown(total / kTick * kTick);
    }
    EXPECT_EQ(trial.DelegatedShareMeasured(c.frames, c.cost), c.ended) << c.what;
    EXPECT_EQ(trial.Outcome(), c.ended ? TrialOutcome::Measured : TrialOutcome::Running) << c.what;
    EXPECT_EQ(trial.Next(), c.ended ? Road::Own : Road::Delegated) << c.what;
    // Only just after the turn: once the delegated road shows frames, it is
    // measured as they are.
    if (!c.ended) {
      trial.FrameShown(total);
      EXPECT_FALSE(trial.DelegatedShareMeasured(3, 60 * kTick)) << c.what;
    }
  }
}

TEST(RoadTrial, FailureReturnsToTheOwnPathForGood) {
  const TrialPlan plan{10, 40, 400, 0};
  for (const int failAt : {55, 70, 150}) {
    RoadTrial trial(RoadChoice::Auto, TrialConditions{true, false, false}, plan);
    const auto cost = [](Road path, int) -> uint64_t { return path == Road::Own ? 100 : 10; };
    const std::vector<Road> before = RunFrames(trial, failAt, 0, cost);
    ASSERT_EQ(before.back(), Road::Delegated) << failAt;
    trial.DelegatedFailed();
    const std::vector<Road> after = RunFrames(trial, 500, 0, cost);
    EXPECT_EQ(std::count(after.begin(), after.end(), Road::Delegated), 0) << failAt;
    EXPECT_EQ(trial.Outcome(), TrialOutcome::Failed);
  }
  RoadTrial forced(RoadChoice::Delegated, TrialConditions{true, false, false});
  forced.DelegatedFailed();
  EXPECT_EQ(forced.Next(), Road::Own);
}

TEST(RoadTrial, ClockRunningBackwardsAddsNothing) {
  RoadTrial trial(RoadChoice::Auto, TrialConditions{true, false, false}, TrialPlan{1, 4, 4, 0});
  for (const uint64_t cost : {1000u, 2000u, 500u, 3000u, 3000u}) trial.FrameShown(cost);
  EXPECT_DOUBLE_EQ(trial.OwnCostPerFrame(), 500.0);
  for (const uint64_t cost : {3100u, 3200u, 3300u, 3400u, 3500u}) trial.FrameShown(cost);
  EXPECT_EQ(trial.Outcome(), TrialOutcome::Measured);
  EXPECT_DOUBLE_EQ(trial.DelegatedCostPerFrame(), 100.0);
  EXPECT_EQ(trial.Next(), Road::Delegated);
}

}  // namespace
}  // namespace rollimar
