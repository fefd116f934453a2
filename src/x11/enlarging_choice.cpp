// The presenter trial over clock_gettime's process CPU clock and the wall
// time of each XSync, both in nanoseconds.
#include "enlarging_choice.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace rollimar::x11 {

namespace {

// The process clock reads in nanoseconds, but one reading may be a few
// microseconds off; a millisecond keeps 20 of them far above that.
constexpr uint64_t kCostResolutionNs = 1'000'000;

const char* PathName(Road path) { return path == Road::Delegated ? "enlarged by the server" : "enlarged here"; }

}  // namespace

uint64_t ProcessCpuNs() {
  timespec now{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) return 0;
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

EnlargingChoice::EnlargingChoice(RoadChoice choice) : choice_(choice) {}

bool EnlargingChoice::ServerWanted() const noexcept {
  if (!trial_) return choice_ != RoadChoice::Own;
  return trial_->Next() == Road::Delegated;
}

void EnlargingChoice::PresenterMade(const Presenter& presenter) {
  const bool server = presenter.ScalingUsed() == Scaling::Server;
  if (!trial_) {
    stretched_ = presenter.ScalingUsed() != Scaling::Unstretched;
    // A windowed frame, a palette screen or no fitting RENDER plan: ours.
    trial_.emplace(choice_, TrialConditions{server, false, false}, TrialPlan{.costResolution = kCostResolutionNs});
    return;
  }
  if (trial_->Next() == Road::Delegated && !server) trial_->DelegatedFailed();
}

bool EnlargingChoice::PresenterMismatched(const Presenter& presenter) const noexcept {
  const Scaling scaling = presenter.ScalingUsed();
  return scaling != Scaling::Unstretched && (scaling == Scaling::Server) != ServerWanted();
}

std::optional<std::string> EnlargingChoice::FrameShown(uint64_t syncNs) {
  if (!trial_ || trial_->Outcome() != TrialOutcome::Running) return std::nullopt;
  serverNs_ += syncNs;
  trial_->FrameShown(ProcessCpuNs() + serverNs_);
  if (trial_->Outcome() == TrialOutcome::Running) return std::nullopt;
  char text[160];
  std::snprintf(text, sizeof text, "the trial kept frames %s: here %.2f ms, by the server %.2f ms per frame",
                PathName(trial_->Next()), trial_->OwnCostPerFrame() / 1e6, trial_->DelegatedCostPerFrame() / 1e6);
  return std::string(text);
}

std::string EnlargingChoice::Description() const {
  if (!trial_ || !stretched_) return "";
  switch (trial_->Outcome()) {
    case TrialOutcome::Running: return "measuring both enlargings";
    case TrialOutcome::Forced: return std::string(PathName(trial_->Next())) + ", as asked";
    case TrialOutcome::Failed: return "enlarged here: the server cannot enlarge like us";
    default: return "";
  }
}

}  // namespace rollimar::x11
