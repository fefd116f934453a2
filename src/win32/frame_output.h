// FrameOutput: which road the saver window's frames take to the screen, GDI
// (GdiPresenter) or Direct3D 11 (D3DPresenter), chosen by the run
// environment or by the road trial's measurement, and the fall-back to GDI,
// at once and for the rest of the run, when Direct3D fails.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "bitmap.h"
#include "d3d_host.h"
#include "d3d_presenter.h"
#include "handles.h"
#include "road_trial.h"
#include "trial_measures.h"
#include "run_environment.h"
#include "saver_run.h"
#include "gdi_presenter.h"

namespace rollimar {

class FrameOutput {
 public:
  // For a run that is set up, shown on `window` (the host's window draws
  // the preview), on a screen of this depth; the environment may force a
  // road or inject a Direct3D failure.
  // Direct3D that failed before in this run is not tried again.
  FrameOutput(HWND window, HWND previewHost, const SaverRun& run, int screenBitsPerPixel,
              const RunEnvironment& environment, bool direct3dFailedBefore = false);
  ~FrameOutput();
  FrameOutput(const FrameOutput&) = delete;
  FrameOutput& operator=(const FrameOutput&) = delete;

  // The frame step's frame, on the road for it; counted by the trial.
  void ShowFrame(Bitmap& frame, const SaverRun& run);
  // The last frame again, for a paint; not counted.
  void Repaint(Bitmap& frame, const SaverRun& run);
  // Direct3D failed in this run (here or before): GDI for the rest of it.
  bool Direct3DFailed() const noexcept;
  // The trial's Direct3D host process, 0 while there is none.
  DWORD HostProcessId() const noexcept;

 private:
  void StartWithout(const std::string& why);
  void StartOnDirect3D(const SaverRun& run, const std::string& reason);
  void StartByVerdict(const SaverRun& run);
  void KeepVerdict();
  void MakeDirect3D(const SaverRun& run);
  void StartHost(const SaverRun& run);
  void TakeHostAnswer();
  void LookUnseen(Bitmap& frame, const SaverRun& run);
  uint64_t TrialCost();
  void EndTrial(Bitmap& frame, const SaverRun& run, Road shownOn);
  void StepBackToGdi(Bitmap& frame, const SaverRun& run);
  void Present(Bitmap& frame, const SaverRun& run);
  void PresentByGdi(Bitmap& frame, const SaverRun& run);
  // The same frame by GDI at once, then Direct3D goes (logging `why`
  // unless empty): GDI for the rest of the run.
  void HandOverToGdi(Bitmap& frame, const SaverRun& run, const std::string& why);
  void DropDirect3D();

  HWND window_;
  HWND previewHost_;
  InjectedFailure failure_;
  GdiPresenter gdi_;
  // The pop-up the swap chain draws on; it goes after the presenter.
  UniqueWindow surface_;
  std::unique_ptr<D3DPresenter> d3d_;
  // The trial's Direct3D, in a process of its own; ready once it has made
  // its device.
  std::unique_ptr<D3DHost> host_;
  bool hostReady_ = false;
  // The host's unseen frames before it shows any: how many were handed to
  // it, and its CPU time when the measured ones began.
  struct UnseenLook {
    uint32_t offered = 0;
    uint64_t startCost = 0;
  };
  static constexpr uint32_t kUnseenWarmUp = 2;
  static constexpr uint32_t kUnseenMeasured = 3;
  std::optional<UnseenLook> unseen_;
  // Direct3D after a hand-over, released with the next frame.
  UniqueWindow retiredSurface_;
  std::unique_ptr<D3DPresenter> retiredPresenter_;
  std::optional<RoadTrial> trial_;
  // Whether the trial has started its host (once an output).
  bool startedHost_ = false;
  bool direct3dFailed_;
  // The name the trial's verdict is kept under, while it measures.
  std::optional<std::string> verdictName_;
};

}  // namespace rollimar
