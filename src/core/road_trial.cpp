// The road choice: a shell's words for the roads, and the trial's phases.
#include "road_trial.h"

#include <algorithm>
#include <cctype>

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

bool RoadTrial::MeasureComplete(const Measure& measure) const noexcept {
  if (measure.frames >= plan_.maximumFrames) return true;
  return measure.frames >= plan_.measuredFrames && measure.cost >= uint64_t{kTrialResolutions} * plan_.costResolution;
}

void RoadTrial::FrameShown(uint64_t cost) {
  // A clock that runs backwards adds nothing.
  cost = std::max(cost, lastCost_);
  lastCost_ = cost;
  ++phaseFrames_;
  switch (phase_) {
    case Phase::OwnWarmUp:
      if (phaseFrames_ >= plan_.warmUpFrames) {
        phase_ = Phase::OwnMeasure;
        phaseFrames_ = 0;
        phaseStartCost_ = cost;
      }
      break;
    case Phase::OwnMeasure:
      own_ = Measure{phaseFrames_, cost - phaseStartCost_};
      if (MeasureComplete(own_)) {
        phase_ = Phase::DelegatedWarmUp;
        path_ = Road::Delegated;
        phaseFrames_ = 0;
        phaseStartCost_ = cost;
      }
      break;
    case Phase::DelegatedWarmUp:
      if (phaseFrames_ >= plan_.warmUpFrames) {
        phase_ = Phase::DelegatedMeasure;
        phaseFrames_ = 0;
        phaseStartCost_ = cost;
      }
      break;
    case Phase::DelegatedMeasure:
      delegated_ = Measure{phaseFrames_, cost - phaseStartCost_};
      if (MeasureComplete(delegated_)) {
        Decide(delegated_.PerFrame() < own_.PerFrame() ? Road::Delegated : Road::Own);
      } else if (DelegatedAlreadyLost()) {
        Decide(Road::Own);
      }
      break;
    case Phase::Done: break;
  }
}

// The measurement ends at measuredFrames once its cost reaches
// kTrialResolutions resolutions, and costs only grow: when the delegated path has already
// spent that much and what the own path costs for measuredFrames, it cannot
// end cheaper, and the rest of its frames would only cost the machine more
// (on a software renderer each of them costs several of the own path's).
bool RoadTrial::DelegatedAlreadyLost() const noexcept {
  if (delegated_.frames >= plan_.measuredFrames) return false;
  const auto cost = static_cast<double>(delegated_.cost);
  return cost >= kTrialResolutions * static_cast<double>(plan_.costResolution) &&
         cost >= own_.PerFrame() * plan_.measuredFrames;
}

void RoadTrial::Decide(Road path) {
  path_ = path;
  phase_ = Phase::Done;
  outcome_ = TrialOutcome::Measured;
}

void RoadTrial::DelegatedFailed() {
  path_ = Road::Own;
  phase_ = Phase::Done;
  outcome_ = TrialOutcome::Failed;
}

}  // namespace rollimar
