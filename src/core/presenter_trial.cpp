// The presenter choice: the environment's words, and the trial's phases.
#include "presenter_trial.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace rollimar {

namespace {

bool SameWord(std::string_view value, std::string_view word) {
  return std::equal(value.begin(), value.end(), word.begin(), word.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
  });
}

PresenterChoice ParseChoice(const char* value, std::string_view own, std::string_view delegated) {
  if (value == nullptr) return PresenterChoice::Auto;
  const std::string_view text(value);
  if (SameWord(text, own)) return PresenterChoice::Own;
  if (SameWord(text, delegated)) return PresenterChoice::Delegated;
  return PresenterChoice::Auto;
}

// A whole decimal count from 1 up, else 0.
uint32_t CountOf(std::string_view digits) {
  uint32_t count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return count;
}

}  // namespace

PresenterChoice ParseWindowsPresenter(const char* value) { return ParseChoice(value, "gdi", "direct3d"); }

PresenterChoice ParseX11Presenter(const char* value) { return ParseChoice(value, "client", "server"); }

InjectedFailure ParseInjectedFailure(const char* value) {
  if (value == nullptr) return {};
  const std::string_view text(value);
  if (text == "create") return InjectedFailure{true, 0};
  constexpr std::string_view kPresent = "present:";
  if (!text.starts_with(kPresent)) return {};
  const uint32_t count = CountOf(text.substr(kPresent.size()));
  if (count == 0) return {};
  return InjectedFailure{false, count};
}

uint32_t ParseStillAfter(const char* value) { return value == nullptr ? 0 : CountOf(value); }

PresenterTrial::PresenterTrial(PresenterChoice choice, const TrialConditions& conditions, const TrialPlan& plan)
    : plan_(plan) {
  // The first frame's reading is where the first measurement starts.
  plan_.warmUpFrames = std::max(plan_.warmUpFrames, 1u);
  switch (choice) {
    case PresenterChoice::Own: outcome_ = TrialOutcome::Forced; break;
    case PresenterChoice::Delegated:
      outcome_ = conditions.delegatedAvailable ? TrialOutcome::Forced : TrialOutcome::Failed;
      if (conditions.delegatedAvailable) path_ = PresentPath::Delegated;
      break;
    case PresenterChoice::Auto:
      if (!conditions.delegatedAvailable || conditions.softwareAdapter || conditions.remoteSession) {
        outcome_ = TrialOutcome::Skipped;
      } else {
        phase_ = Phase::OwnWarmUp;
      }
      break;
  }
}

bool PresenterTrial::MeasureComplete(const Measure& measure) const noexcept {
  if (measure.frames >= plan_.maximumFrames) return true;
  return measure.frames >= plan_.measuredFrames && measure.cost >= 20 * plan_.costResolution;
}

void PresenterTrial::FrameShown(uint64_t cost) {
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
        path_ = PresentPath::Delegated;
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
        Decide(delegated_.PerFrame() < own_.PerFrame() ? PresentPath::Delegated : PresentPath::Own);
      } else if (DelegatedAlreadyLost()) {
        Decide(PresentPath::Own);
      }
      break;
    case Phase::Done: break;
  }
}

// The measurement ends at measuredFrames once its cost reaches 20
// resolutions, and costs only grow: when the delegated path has already
// spent that much and what the own path costs for measuredFrames, it cannot
// end cheaper, and the rest of its frames would only cost the machine more
// (on a software renderer each of them costs several of the own path's).
bool PresenterTrial::DelegatedAlreadyLost() const noexcept {
  if (delegated_.frames >= plan_.measuredFrames) return false;
  const auto cost = static_cast<double>(delegated_.cost);
  return cost >= 20.0 * static_cast<double>(plan_.costResolution) && cost >= own_.PerFrame() * plan_.measuredFrames;
}

void PresenterTrial::Decide(PresentPath path) {
  path_ = path;
  phase_ = Phase::Done;
  outcome_ = TrialOutcome::Measured;
}

void PresenterTrial::DelegatedFailed() {
  path_ = PresentPath::Own;
  phase_ = Phase::Done;
  outcome_ = TrialOutcome::Failed;
}

}  // namespace rollimar
