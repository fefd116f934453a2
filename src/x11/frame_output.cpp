// The choice of road and the trial, over clock_gettime's process CPU clock
// and the wall time of each XSync, both in nanoseconds.
#include "frame_output.h"

#include <time.h>

#include <cstdio>

#include "enlarge.h"
#include "x_errors.h"

namespace rollimar::x11 {

namespace {

// The process clock reads in nanoseconds, but one reading may be a few
// microseconds off; a millisecond keeps 20 of them far above that.
constexpr uint64_t kCostResolutionNs = 1'000'000;

const char* RoadName(Road road) { return road == Road::Delegated ? "enlarged by the server" : "enlarged here"; }

// Whether every monitor is at least as large as the frame, so that the
// server can enlarge it there at all. A monitor smaller than the frame is
// no fault of the server's: its road is taken again when they grow.
bool FramesFit(const SaverRun& run) {
  for (const MonitorShow& show : run.MonitorShows()) {
    if (!CanEnlarge(run.FrameWidth(), run.FrameHeight(), show.monitor.width, show.monitor.height)) return false;
  }
  return true;
}

}  // namespace

uint64_t ProcessCpuNs() {
  timespec now{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) return 0;
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

FrameOutput::FrameOutput(Display* display, const Target& target, RoadChoice choice)
    : display_(display), target_(target), choice_(choice) {}

FrameOutput::~FrameOutput() { Release(); }

bool FrameOutput::ServerWanted() const noexcept {
  if (!trial_) return choice_ != RoadChoice::Own;
  return trial_->Next() == Road::Delegated;
}

void FrameOutput::Release() {
  if (!client_ && !server_) return;
  ErrorTrap trap(display_);
  client_.reset();
  server_.reset();
}

bool FrameOutput::Rebuild(const SaverRun& run) {
  Release();
  ErrorTrap trap(display_);
  const bool stretched = run.Placement().stretched;
  // A palette frame stays with our own enlarging: RENDER would pass its
  // indices through colours and back.
  serverFits_ = stretched && FramesFit(run);
  if (serverFits_ && ServerWanted()) server_ = ServerPresenter::Make(display_, target_, run);
  if (!server_) client_ = std::make_unique<ClientPresenter>(display_, target_, run);
  if (!trial_) {
    stretched_ = stretched;
    // A windowed frame, a palette screen or no fitting RENDER plan: ours.
    trial_.emplace(choice_, TrialConditions{server_ != nullptr, false, false},
                   TrialPlan{.costResolution = kCostResolutionNs});
  } else if (trial_->Next() == Road::Delegated && !server_ &&
             (serverFits_ || trial_->Outcome() == TrialOutcome::Running)) {
    // A trial cannot measure a road it cannot take.
    trial_->DelegatedFailed();
  }
  if (const int error = trap.FirstError(); error != 0) {
    if (!WindowExists(display_, target_.window)) return false;
    std::fprintf(stderr, "rollimar: X error: %s (setting up the window)\n", ErrorText(display_, error).c_str());
  }
  return true;
}

bool FrameOutput::WantsRebuild() const noexcept {
  if (server_) return !ServerWanted();
  return client_ && serverFits_ && ServerWanted();
}

void FrameOutput::Present(const FrameView& frame, const SaverRun& run) {
  if (server_) {
    server_->Present(frame, run);
  } else if (client_) {
    client_->Present(frame, run);
  }
}

void FrameOutput::Invalidate() noexcept {
  if (server_) server_->Invalidate();
  if (client_) client_->Invalidate();
}

std::optional<std::string> FrameOutput::FrameShown(uint64_t syncNs) {
  if (!trial_ || trial_->Outcome() != TrialOutcome::Running) return std::nullopt;
  serverNs_ += syncNs;
  trial_->FrameShown(ProcessCpuNs() + serverNs_);
  if (trial_->Outcome() == TrialOutcome::Running) return std::nullopt;
  char text[160];
  std::snprintf(text, sizeof text, "the trial kept frames %s: here %.2f ms, by the server %.2f ms per frame",
                RoadName(trial_->Next()), trial_->OwnCostPerFrame() / 1e6, trial_->DelegatedCostPerFrame() / 1e6);
  return std::string(text);
}

std::string FrameOutput::Description() const {
  if (server_) return server_->Description();
  return client_ ? client_->Description() : "";
}

std::string FrameOutput::ChoiceDescription() const {
  if (!trial_ || !stretched_) return "";
  switch (trial_->Outcome()) {
    case TrialOutcome::Running: return "measuring both enlargings";
    case TrialOutcome::Forced: return std::string(RoadName(trial_->Next())) + ", as asked";
    case TrialOutcome::Failed: return "enlarged here: the server cannot enlarge like us";
    default: return "";
  }
}

}  // namespace rollimar::x11
