// The run object's set-up in its order (path, texture, frame, tables,
// motion) and its per-frame calls.
#include "saver_core.h"

#include <time.h>
#include <unistd.h>

#include "frame_clock.h"
#include "saver_run.h"

namespace rollimar::x11 {

// The window's size is given twice to RunScreen. The first step needs just the snapshot's format;
// its pixels are used in the second, so `desktop` must stay valid until the constructor returns.
SaverCore::SaverCore(const TSaverSettings& settings, int32_t windowWidth, int32_t windowHeight,
                     const SnapshotView& desktop, uint32_t seed)
    : run_(std::make_unique<SaverRun>(settings, RunScreen{windowWidth, windowHeight, windowWidth, windowHeight, false},
                                      seed)) {
  run_->ChoosePath(desktop.format);
  run_->BuildTexture(desktop);
  run_->MakeFrame();
  run_->FillTables();
  run_->InitMotion();
}

// Defined here, where SaverRun is a complete type; the header only declares it, and unique_ptr
// cannot delete an incomplete type.
SaverCore::~SaverCore() = default;

const FrameView& SaverCore::RenderFrame() {
  run_->RenderFrame();
  return run_->Frame();
}

std::optional<std::string> SaverCore::FigureText() const { return run_->FigureText(); }

FramePlacement SaverCore::Placement() const { return run_->Placement(); }

void SaverCore::CountFrame(uint32_t startMs, uint32_t endMs) { run_->CountFrame(startMs, endMs); }

void SaverCore::Resize(int32_t windowWidth, int32_t windowHeight) { run_->Resize(windowWidth, windowHeight); }

PresentationSetup SaverCore::Presentation(ScreenFormat format) const { return run_->Presentation(format); }

// Worked out from the run's settings at each call, not stored, so it follows the FPS value the run
// holds at that moment.
uint32_t SaverCore::FramePeriod() const { return FramePeriodMs(run_->Settings().FPS); }

PixelFormat SaverCore::FrameFormat() const { return run_->FrameFormat(); }

uint32_t SeedFromClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint32_t>(now.tv_nsec) ^ static_cast<uint32_t>(now.tv_sec) * 2654435761u ^
         static_cast<uint32_t>(getpid());
}

}  // namespace rollimar::x11
