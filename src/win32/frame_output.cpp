// The choice between the GDI and the Direct3D 11 road and the hand-over
// between them. Direct3D is tried only where it shows what GDI shows (see
// WhyNotOwnEnlarging). What was chosen and why goes to the debugger's output
// (OutputDebugStringW).
#include "frame_output.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "enlarge.h"
#include "kept_roads.h"
#include "unicode.h"

namespace rollimar {

namespace {

constexpr wchar_t kSurfaceClassName[] = L"TROLLIMARSaverSurface";
// The surface leaves the window's last column to the saver window under it,
// which shows black there as every road does (the frame's border, or the
// black around it): Wine hands a pop-up that covers a whole monitor to the
// window manager, and with none running, hiding or destroying such a window
// waits two seconds for a manager to withdraw it, in the frame step.
constexpr int kSurfaceShortfall = 1;

// The surface's clicks and moves go to the saver window under it (a
// window of the same thread), which ends the saver on them; Direct3D paints
// all of it.
LRESULT CALLBACK SurfaceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: ::ValidateRect(window, nullptr); return 0;
    default: return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

// A hidden pop-up over the saver window for the swap chain, owned by it and
// never active, so the keys still reach the saver. Under Wine a window that
// once had a swap chain keeps drawing GDI through a slower road after it
// has gone (more than half as much CPU again, most of it in the X server),
// and a child window shows nothing of Direct3D; a pop-up of its own goes
// with the swap chain and leaves the saver window as it was.
UniqueWindow CreateSurface(HWND owner) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &SurfaceProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = kSurfaceClassName;
  if (::RegisterClassExW(&wc) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return UniqueWindow();
  RECT place{};
  ::GetWindowRect(owner, &place);
  return UniqueWindow(::CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kSurfaceClassName, L"",
                                        WS_POPUP, place.left, place.top, place.right - place.left - kSurfaceShortfall,
                                        place.bottom - place.top, owner, nullptr, ::GetModuleHandleW(nullptr),
                                        nullptr));
}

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
// Under a trial the device is made only when the trial turns to it, after
// GDI's frames: making it takes a good part of a second, which the start of
// the saver does not wait for.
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
  trial_.emplace(RoadChoice::Auto, TrialConditions{true, false, remote},
                 TrialPlan{.costResolution = kProcessCpuTimeResolution});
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
  surface_ = CreateSurface(window_);
  if (!surface_) {
    Log("Direct3D 11 failed: no window for its swap chain (" + std::to_string(::GetLastError()) + ")");
    return;
  }
  d3d_ = std::make_unique<D3DPresenter>(D3DPresenterSetup{surface_.get(), run.Screen().windowWidth - kSurfaceShortfall,
                                                          run.Screen().windowHeight, run.FrameWidth(),
                                                          run.FrameHeight(), failure_});
  if (d3d_->Failed()) Log("Direct3D 11 failed: " + d3d_->Failure());
}

// The device on a thread of its own (loading d3d11, making the device,
// compiling the shaders take a good part of a second, which no frame waits
// for); the surface here, since its messages come to this thread.
void FrameOutput::StartMakingDirect3D(const SaverRun& run) {
  surface_ = CreateSurface(window_);
  if (!surface_) {
    Log("Direct3D 11 failed: no window for its swap chain (" + std::to_string(::GetLastError()) + ")");
    trial_->DelegatedFailed();
    Log("frames by GDI");
    return;
  }
  const D3DPresenterSetup setup{surface_.get(),
                                run.Screen().windowWidth - kSurfaceShortfall,
                                run.Screen().windowHeight,
                                run.FrameWidth(),
                                run.FrameHeight(),
                                failure_};
  making_ = std::async(std::launch::async, [setup] { return std::make_unique<D3DPresenter>(setup); });
}

FrameOutput::~FrameOutput() = default;

void FrameOutput::ShowFrame(Bitmap& frame, const SaverRun& run) {
  retiredPresenter_.reset();
  retiredSurface_.reset();
  if (making_.valid() && making_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) TakeMadeDirect3D();
  Present(frame, run);
  if (trial_->Outcome() != TrialOutcome::Running || making_.valid()) return;
  const Road shownOn = trial_->Next();
  trial_->FrameShown(ProcessCpuTime());
  if (trial_->Outcome() != TrialOutcome::Running) {
    EndTrial(frame, run, shownOn);
    return;
  }
  if (shownOn == Road::Delegated && trial_->Next() == Road::Own) {
    StepBackToGdi(frame, run);
    return;
  }
  // The trial turns to Direct3D: its device is made now, beside the frames,
  // which GDI shows meanwhile.
  if (trial_->Next() == Road::Delegated && !d3d_ && !madeDirect3D_) {
    madeDirect3D_ = true;
    StartMakingDirect3D(run);
  }
}

// Until the device is made the trial waits, and the frames are GDI's. One
// that cannot be made, or runs on a software adapter, leaves GDI for the
// rest of the run.
void FrameOutput::TakeMadeDirect3D() {
  d3d_ = making_.get();
  if (d3d_ && d3d_->Failed()) Log("Direct3D 11 failed: " + d3d_->Failure());
  const bool usable = d3d_ && !d3d_->Failed() && !d3d_->SoftwareAdapter();
  if (!usable) {
    const bool software = d3d_ && !d3d_->Failed();
    if (software) Log("Direct3D 11 runs on a software adapter");
    trial_->DelegatedFailed();
    // A software adapter stays one; a failure may not come again.
    if (software) KeepVerdict();
    d3d_.reset();
    surface_.reset();
    Log("frames by GDI");
  }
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
  } else if (d3d_) {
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
  ::ShowWindow(surface_.get(), SW_HIDE);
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
  gdi_.Invalidate();
  ::InvalidateRect(window_, nullptr, FALSE);
}

}  // namespace rollimar
