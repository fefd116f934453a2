// The one place where the X11 front end meets the saver's core: the run
// object is set up from the settings, the window's size and the desktop
// snapshot, then asked for one frame at a time and where it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pixel_format.h"
#include "presentation.h"
#include "settings.h"

namespace rollimar {
class SaverRun;
}

namespace rollimar::x11 {

class SaverCore {
 public:
  // The window is the saver's whole screen; the generator is seeded once.
  SaverCore(const TSaverSettings& settings, int32_t windowWidth, int32_t windowHeight, const SnapshotView& desktop,
            uint32_t seed);
  ~SaverCore();
  SaverCore(const SaverCore&) = delete;
  SaverCore& operator=(const SaverCore&) = delete;

  // Draws the next frame (then advances the motion) and gives it.
  const FrameView& RenderFrame();
  std::optional<std::string> FigureText() const;
  // Where the frame just drawn goes.
  FramePlacement Placement() const;
  // One frame's time from the start of its rendering to its presentation.
  void CountFrame(uint32_t startMs, uint32_t endMs);

  // The window changed size: the drift bounds and the enlarging follow.
  void Resize(int32_t windowWidth, int32_t windowHeight);
  PresentationSetup Presentation(ScreenFormat format) const;

  uint32_t FramePeriod() const;
  PixelFormat FrameFormat() const;

 private:
  std::unique_ptr<SaverRun> run_;
};

// A seed from the clock, different on every start.
uint32_t SeedFromClock();

}  // namespace rollimar::x11
