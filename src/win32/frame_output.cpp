// The choice between the GDI and the Direct3D 11 road and the hand-over
// between them. Direct3D is tried only where it shows what GDI shows (see
// WhyNotOwnEnlarging). What was chosen and why goes to the debugger's output
// (OutputDebugStringW).
#include "frame_output.h"

#include <cstdio>
#include <string>
#include <vector>

#include "d3d_surface.h"
#include "enlarge.h"
#include "kept_roads.h"
#include "unicode.h"

namespace rollimar {

namespace {

void Log(const std::string& text) { ::OutputDebugStringW(ToWide("ROLLIMAR Saver: " + text + "\n").c_str()); }

// Why Direct3D would not show what GDI shows for this run; null where it
// would.
const char* WhyDirect3DDiffers(const SaverRun& run, int screenBitsPerPixel) {
  if (const char* why = WhyNotOwnEnlarging(run, screenBitsPerPixel)) return why;
  for (const MonitorShow& show : run.MonitorShows()) {
    if (!show.black && show.placement.stretched &&
        !CanEnlarge(run.FrameWidth(), run.FrameHeight(), show.monitor.width, show.monitor.height)) {
      return "a monitor smaller than the frame";
    }
  }
  return nullptr;
}

// Process CPU time is in 100 ns.
double Milliseconds(double cost) { return cost / 10'000.0; }

std::string TrialFigures(const RoadTrial& trial) {
  char text[96];
  std::snprintf(text, sizeof text, "GDI %.2f ms, Direct3D %.2f ms of CPU per frame",
                Milliseconds(trial.OwnCostPerFrame()), Milliseconds(trial.DelegatedCostPerFrame()));
  return text;
}

}  // namespace

FrameOutput::FrameOutput(HWND window, HWND previewHost, const SaverRun& run, int screenBitsPerPixel,
                         const RunEnvironment& environment, bool direct3dFailedBefore)
    : window_(window),
      previewHost_(previewHost),
      failure_(environment.failure),
      gdi_(run, screenBitsPerPixel),
      direct3dFailed_(direct3dFailedBefore) {
  const RoadChoice choice = environment.road;
  const char* differs = WhyDirect3DDiffers(run, screenBitsPerPixel);
  if (direct3dFailed_) {
    StartWithout("frames by GDI: Direct3D 11 failed earlier in this run");
  } else if (choice == RoadChoice::Own) {
    StartWithout("frames by GDI, as asked");
  } else if (differs != nullptr) {
    StartWithout(std::string(choice == RoadChoice::Delegated ? "frames by GDI: Direct3D 11, though asked for, "
                                                             : "frames by GDI: Direct3D 11 ") +
                 "would not show what GDI shows on " + differs);
  } else if (choice == RoadChoice::Delegated) {
    StartOnDirect3D(run, "as asked");
  } else {
    StartByVerdict(run);
  }
}

// GDI for the whole of this output, no trial.
void FrameOutput::StartWithout(const std::string& why) {
  trial_.emplace(RoadChoice::Own, TrialConditions{}, TrialPlan{.costResolution = kProcessCpuTimeResolution});
  Log(why);
}

// Direct3D shows the first frame: forced, or kept from an earlier trial.
void FrameOutput::StartOnDirect3D(const SaverRun& run, const std::string& reason) {
  MakeDirect3D(run);
  const TrialConditions conditions = d3d_ ? TrialConditionsFor(*d3d_) : TrialConditions{};
  trial_.emplace(RoadChoice::Delegated, conditions, TrialPlan{.costResolution = kProcessCpuTimeResolution});
  if (trial_->Next() == Road::Own) {
    d3d_.reset();
    surface_.reset();
    Log("frames by GDI");
    return;
  }
  Log("frames by Direct3D 11, " + reason + " (" + d3d_->Description() + ")");
}

// A verdict kept for this adapter, driver and layout is taken as it is;
// without one the trial measures, and its verdict is kept when it ends.
// Under a trial Direct3D is made only when the trial turns to it, after
// GDI's frames, and in a host process of its own: making it takes a good
// part of a second, which the start of the saver does not wait for, and
// what it loads goes with the host when GDI wins.
void FrameOutput::StartByVerdict(const SaverRun& run) {
  std::vector<MonitorRect> monitors;
  for (const MonitorShow& show : run.MonitorShows()) monitors.push_back(show.monitor);
  std::string name = RoadVerdictName(PrimaryAdapter(), monitors);
  const std::optional<Road> kept = KeptRoads().Find(name);
  if (kept == Road::Delegated) {
    StartOnDirect3D(run, "as measured before for " + name);
    return;
  }
  if (kept == Road::Own) {
    StartWithout("frames by GDI, as measured before for " + name);
    return;
  }
  const bool remote = ::GetSystemMetrics(SM_REMOTESESSION) != 0;
  // The delegated road's cost is read on two clocks, this process's and its
  // host's, each up to a tick behind.
  trial_.emplace(RoadChoice::Auto, TrialConditions{true, false, remote},
                 TrialPlan{.costResolution = 2 * kProcessCpuTimeResolution});
  if (trial_->Outcome() != TrialOutcome::Running) {
    Log("frames by GDI");
    return;
  }
  verdictName_ = std::move(name);
  Log("measuring GDI and Direct3D 11, Direct3D after GDI");
}

bool FrameOutput::Direct3DFailed() const noexcept {
  return direct3dFailed_ || trial_->Outcome() == TrialOutcome::Failed;
}

// The trial's verdict for the next runs on this adapter, driver and layout.
void FrameOutput::KeepVerdict() {
  if (!verdictName_) return;
  if (KeptRoads().Keep(*verdictName_, trial_->Next())) Log("the verdict is kept for " + *verdictName_);
  verdictName_.reset();
}

// The device and the surface for its swap chain; on failure d3d_ stays
// null, or holds a presenter that says it failed.
void FrameOutput::MakeDirect3D(const SaverRun& run) {
  surface_ = CreateSurface(window_, SurfacePlace(window_));
  if (!surface_) {
    Log("Direct3D 11 failed: no window for its swap chain (" + std::to_string(::GetLastError()) + ")");
    return;
  }
  d3d_ = std::make_unique<D3DPresenter>(D3DPresenterSetup{surface_.get(), run.Screen().windowWidth - kSurfaceShortfall,
                                                          run.Screen().windowHeight, run.FrameWidth(),
                                                          run.FrameHeight(), failure_});
  if (d3d_->Failed()) Log("Direct3D 11 failed: " + d3d_->Failure());
}

// The trial's Direct3D in a host process of its own (see D3DHost), which
// makes its device beside the frames, GDI's meanwhile, and goes with what
// it loaded if GDI wins.
void FrameOutput::StartHost(const SaverRun& run) {
  std::string failure;
  host_ = D3DHost::Start(D3DHostSetup{window_, SurfacePlace(window_), run.FrameWidth(), run.FrameHeight()}, failure);
  if (!host_) {
    Log("Direct3D 11 failed: " + failure);
    trial_->DelegatedFailed();
    Log("frames by GDI");
  }
}

// The trial's cost clock: this process's CPU time and its host's. Both
// readings may be a tick behind, which the trial's plan allows for.
uint64_t FrameOutput::TrialCost() { return ProcessCpuTime() + (host_ ? host_->CpuTime() : 0); }

DWORD FrameOutput::HostProcessId() const noexcept { return host_ ? host_->ProcessId() : 0; }

FrameOutput::~FrameOutput() = default;

void FrameOutput::ShowFrame(Bitmap& frame, const SaverRun& run) {
  retiredPresenter_.reset();
  retiredSurface_.reset();
  if (host_ && !hostReady_ && !unseen_ && host_->Answered()) TakeHostAnswer();
  Present(frame, run);
  if (unseen_) {
    LookUnseen(frame, run);
    return;
  }
  if (trial_->Outcome() != TrialOutcome::Running || (host_ && !hostReady_)) return;
  const Road shownOn = trial_->Next();
  trial_->FrameShown(TrialCost());
  if (trial_->Outcome() != TrialOutcome::Running) {
    EndTrial(frame, run, shownOn);
    return;
  }
  if (shownOn == Road::Delegated && trial_->Next() == Road::Own) {
    StepBackToGdi(frame, run);
    return;
  }
  // The trial turns to Direct3D: its host starts now.
  if (trial_->Next() == Road::Delegated && !host_ && !startedHost_) {
    startedHost_ = true;
    StartHost(run);
  }
}

// Until the host has made its device the trial waits, and the frames are
// GDI's. A device that cannot be made, or runs on a software adapter, leaves
// GDI for the rest of the run.
void FrameOutput::TakeHostAnswer() {
  if (host_->Failed()) Log("Direct3D 11 failed: " + host_->Failure());
  const bool software = !host_->Failed() && host_->SoftwareAdapter();
  if (!host_->Failed() && !software) {
    unseen_.emplace();
    Log("Direct3D 11 measured in process " + std::to_string(host_->ProcessId()) + " (" + host_->Description() + ")");
    return;
  }
  if (software) Log("Direct3D 11 runs on a software adapter");
  trial_->DelegatedFailed();
  // A software adapter stays one; a failure may not come again.
  if (software) KeepVerdict();
  host_.reset();
  Log("frames by GDI");
}

// The host draws GDI's frames unseen, one at a time beside them, first
// warming up, then measured: a Direct3D whose own share of a frame costs
// more than a whole frame of GDI has lost without a frame shown on it (on a
// software renderer its frames take longer than the frame period, and the
// screen would wait for each). Otherwise Direct3D shows its frames from the
// next one on and is measured as they are.
void FrameOutput::LookUnseen(Bitmap& frame, const SaverRun& run) {
  if (!host_->Drawn()) return;
  if (host_->Failed()) {
    Log("Direct3D 11 failed: " + host_->Failure());
    trial_->DelegatedFailed();
    unseen_.reset();
    DropDirect3D();
    Log("frames by GDI");
    return;
  }
  if (unseen_->offered == kUnseenWarmUp) unseen_->startCost = host_->CpuTime();
  if (unseen_->offered == kUnseenWarmUp + kUnseenMeasured) {
    const bool lost = trial_->DelegatedShareMeasured(kUnseenMeasured, host_->CpuTime() - unseen_->startCost);
    unseen_.reset();
    if (lost) {
      EndTrial(frame, run, Road::Own);
    } else {
      hostReady_ = true;
    }
    return;
  }
  if (host_->DrawUnseen(frame.View(), run.MonitorShows())) ++unseen_->offered;
}

// The trial's last frame: the verdict, and GDI from the next frame on if it
// won.
void FrameOutput::EndTrial(Bitmap& frame, const SaverRun& run, Road shownOn) {
  const bool keptDirect3D = trial_->Next() == Road::Delegated;
  Log(std::string(keptDirect3D ? "the trial kept Direct3D 11: " : "the trial kept GDI: ") + TrialFigures(*trial_));
  if (trial_->Outcome() == TrialOutcome::Measured) KeepVerdict();
  if (keptDirect3D) return;
  if (shownOn == Road::Delegated) {
    HandOverToGdi(frame, run, {});
  } else if (host_) {
    // Its last frames were GDI's, measured once more: Direct3D waited hidden.
    DropDirect3D();
  }
}

// The two roads were too close for the trial's first look at GDI, which it
// measures once more: GDI shows this frame at once, under the surface,
// which is hidden. Direct3D stays, for the trial may yet keep it.
void FrameOutput::StepBackToGdi(Bitmap& frame, const SaverRun& run) {
  gdi_.Invalidate();
  PresentByGdi(frame, run);
  host_->Hide();
  ::InvalidateRect(window_, nullptr, FALSE);
}

void FrameOutput::Repaint(Bitmap& frame, const SaverRun& run) { Present(frame, run); }

void FrameOutput::Present(Bitmap& frame, const SaverRun& run) {
  if (trial_->Next() == Road::Delegated && d3d_) {
    // GDI's last writes (the figure) are in the frame before it is uploaded.
    ::GdiFlush();
    // Shown with the first Direct3D frame: until then GDI's frames show.
    if (!::IsWindowVisible(surface_.get())) ::ShowWindow(surface_.get(), SW_SHOWNA);
    if (d3d_->Show(frame.View(), run.MonitorShows())) return;
    trial_->DelegatedFailed();
    HandOverToGdi(frame, run, "Direct3D 11 failed: " + d3d_->Failure() + "; frames by GDI from now on");
    return;
  }
  if (trial_->Next() == Road::Delegated && hostReady_) {
    ::GdiFlush();
    if (host_->Show(frame.View(), run.MonitorShows())) return;
    trial_->DelegatedFailed();
    HandOverToGdi(frame, run, "Direct3D 11 failed: " + host_->Failure() + "; frames by GDI from now on");
    return;
  }
  PresentByGdi(frame, run);
}

// GDI draws the frame (under the surface) before Direct3D goes: under Wine,
// releasing the swap chain takes about as long as a frame period, and the
// screen would miss a frame if it came between.
void FrameOutput::HandOverToGdi(Bitmap& frame, const SaverRun& run, const std::string& why) {
  if (!why.empty()) Log(why);
  gdi_.Invalidate();
  PresentByGdi(frame, run);
  DropDirect3D();
}

// The preview draws through a DC of the host's window, not clipping its
// children, over the place where our child lies: where the host runs in
// another process, Wine shows nothing of what a child draws through its own
// DC. On Windows the pixels land in the same place either way.
void FrameOutput::PresentByGdi(Bitmap& frame, const SaverRun& run) {
  const WindowDc dc =
      previewHost_ != nullptr ? WindowDc(previewHost_, DCX_CACHE | DCX_CLIPSIBLINGS) : WindowDc(window_);
  gdi_.Present(dc.get(), frame, run);
}

// The surface is hidden, which shows GDI's frame at once. Releasing the
// swap chain takes about a frame period under Wine: it waits for the next
// frame step, where it leaves that frame its time, not one that has spent
// its own on a failed Direct3D frame already. What the surface covered is
// painted again.
void FrameOutput::DropDirect3D() {
  if (surface_) ::ShowWindow(surface_.get(), SW_HIDE);
  retiredPresenter_ = std::move(d3d_);
  retiredSurface_ = std::move(surface_);
  // The host's pop-up is hidden first, which shows GDI's frame under it at
  // once; its process then ends without a wait (ending it alone would leave
  // the pop-up on the screen while the process unwinds what it loaded).
  if (host_) host_->Hide();
  host_.reset();
  hostReady_ = false;
  unseen_.reset();
  gdi_.Invalidate();
  ::InvalidateRect(window_, nullptr, FALSE);
}

}  // namespace rollimar
