// The road choice: a shell's words for the roads, and the trial's phases.
#include "road_trial.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace rollimar {

namespace {

bool SameWord(std::string_view value, std::string_view word) {
  return std::equal(value.begin(), value.end(), word.begin(), word.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
  });
}

RoadChoice ParseChoice(const char* value, std::string_view own, std::string_view delegated) {
  if (value == nullptr) return RoadChoice::Auto;
  const std::string_view text(value);
  if (SameWord(text, own)) return RoadChoice::Own;
  if (SameWord(text, delegated)) return RoadChoice::Delegated;
  return RoadChoice::Auto;
}

}  // namespace

RoadChoice RoadChoiceFrom(const char* value, std::string_view own, std::string_view delegated) {
  return ParseChoice(value, own, delegated);
}

RoadTrial::RoadTrial(RoadChoice choice, const TrialConditions& conditions, const TrialPlan& plan) : plan_(plan) {
  // The first frame's reading is where the first measurement starts.
  plan_.warmUpFrames = std::max(plan_.warmUpFrames, 1u);
  switch (choice) {
    case RoadChoice::Own: outcome_ = TrialOutcome::Forced; break;
    case RoadChoice::Delegated:
      outcome_ = conditions.delegatedAvailable ? TrialOutcome::Forced : TrialOutcome::Failed;
      if (conditions.delegatedAvailable) path_ = Road::Delegated;
      break;
    case RoadChoice::Auto:
      if (!conditions.delegatedAvailable || conditions.softwareAdapter || conditions.remoteSession) {
        outcome_ = TrialOutcome::Skipped;
      } else {
        phase_ = Phase::OwnWarmUp;
      }
      break;
  }
}

double RoadTrial::Measure::LeastPerFrame(uint64_t resolution) const noexcept {
  if (frames == 0 || cost <= resolution) return 0.0;
  return static_cast<double>(cost - resolution) / frames;
}

double RoadTrial::Measure::MostPerFrame(uint64_t resolution) const noexcept {
  if (frames == 0) return std::numeric_limits<double>::infinity();
  return static_cast<double>(cost + resolution) / frames;
}

// Enough frames for a first look, however few resolutions they cost.
bool RoadTrial::Looked(const Measure& measure) const noexcept {
  return measure.frames >= std::min(plan_.measuredFrames, plan_.maximumFrames);
}

bool RoadTrial::Complete(const Measure& measure) const noexcept {
  if (measure.frames >= plan_.maximumFrames) return true;
  return measure.frames >= plan_.measuredFrames && measure.cost >= uint64_t{kTrialResolutions} * plan_.costResolution;
}

void RoadTrial::FrameShown(uint64_t cost) {
  // A clock that runs backwards adds nothing.
  cost = std::max(cost, lastCost_);
  lastCost_ = cost;
  ++phaseFrames_;
  const Measure measured{phaseFrames_, cost - phaseStartCost_};
  const bool warmedUp = phaseFrames_ >= plan_.warmUpFrames;
  switch (phase_) {
    case Phase::OwnWarmUp:
      if (warmedUp) Turn(Phase::OwnMeasure, Road::Own, cost);
      break;
    case Phase::OwnMeasure:
      own_ = measured;
      // The first look ends here even on a few resolutions: a large
      // difference shows on them, and only a close one needs more.
      if (Looked(own_)) Turn(Phase::DelegatedWarmUp, Road::Delegated, cost);
      break;
    case Phase::DelegatedWarmUp:
      if (warmedUp) Turn(Phase::DelegatedMeasure, Road::Delegated, cost);
      break;
    case Phase::DelegatedMeasure:
      delegated_ = measured;
      AfterDelegatedFrame(cost);
      break;
    case Phase::OwnWarmUpAgain:
      if (warmedUp) Turn(Phase::OwnMeasureAgain, Road::Own, cost);
      break;
    case Phase::OwnMeasureAgain:
      own_ = measured;
      AfterOwnFrameAgain();
      break;
    case Phase::Done: break;
  }
}

// The delegated road ends as soon as one road is certainly cheaper; once
// its measurement is complete, the choice falls by the costs per frame
// where the own road's is complete too, and otherwise the own road is
// measured again until it is.
void RoadTrial::AfterDelegatedFrame(uint64_t cost) {
  if (DelegatedAlreadyLost()) {
    Decide(Road::Own);
  } else if (const std::optional<Road> cheaper = CertainlyCheaper()) {
    Decide(*cheaper);
  } else if (Complete(delegated_)) {
    if (Complete(own_)) {
      Decide(CheaperPerFrame());
    } else {
      Turn(Phase::OwnWarmUpAgain, Road::Own, cost);
    }
  }
}

void RoadTrial::AfterOwnFrameAgain() {
  if (const std::optional<Road> cheaper = CertainlyCheaper()) {
    Decide(*cheaper);
  } else if (Complete(own_)) {
    Decide(CheaperPerFrame());
  }
}

// What the delegated road has cost so far, at its least, is already as much
// as the most the own road can cost for measuredFrames frames: whatever its
// next frames cost, its first measuredFrames cost at least as much per
// frame, and they would only cost the machine more (on a software renderer
// each of them costs several of the own road's). This leaves a renderer many
// times dearer within a few frames, on a few resolutions.
bool RoadTrial::DelegatedAlreadyLost() const noexcept {
  if (delegated_.frames >= plan_.measuredFrames) return false;
  const uint64_t resolution = plan_.costResolution;
  const double leastSoFar = delegated_.LeastPerFrame(resolution) * delegated_.frames;
  return leastSoFar >= own_.MostPerFrame(resolution) * plan_.measuredFrames;
}

// After a first look at both: the road whose cost per frame is below the
// other's whatever the readings' error, the own one where the two can only
// be equal; none while the two can still overlap.
std::optional<Road> RoadTrial::CertainlyCheaper() const noexcept {
  if (!Looked(own_) || !Looked(delegated_)) return std::nullopt;
  const uint64_t resolution = plan_.costResolution;
  if (delegated_.MostPerFrame(resolution) < own_.LeastPerFrame(resolution)) return Road::Delegated;
  if (own_.MostPerFrame(resolution) <= delegated_.LeastPerFrame(resolution)) return Road::Own;
  return std::nullopt;
}

// Both measurements complete: each is off by less than 1/kTrialResolutions.
Road RoadTrial::CheaperPerFrame() const noexcept {
  return delegated_.PerFrame() < own_.PerFrame() ? Road::Delegated : Road::Own;
}

void RoadTrial::Turn(Phase phase, Road path, uint64_t cost) {
  phase_ = phase;
  path_ = path;
  phaseFrames_ = 0;
  phaseStartCost_ = cost;
}

void RoadTrial::Decide(Road path) {
  path_ = path;
  phase_ = Phase::Done;
  outcome_ = TrialOutcome::Measured;
}

bool RoadTrial::DelegatedShareMeasured(uint32_t frames, uint64_t cost) {
  if (phase_ != Phase::DelegatedWarmUp || phaseFrames_ != 0 || frames == 0) return false;
  const Measure share{frames, cost};
  if (share.LeastPerFrame(plan_.costResolution) <= own_.MostPerFrame(plan_.costResolution)) return false;
  delegated_ = share;
  Decide(Road::Own);
  return true;
}

void RoadTrial::DelegatedFailed() {
  path_ = Road::Own;
  phase_ = Phase::Done;
  outcome_ = TrialOutcome::Failed;
}

}  // namespace rollimar
