// The headless renderer's adapter over the core's SaverRun: a desktop picture
// becomes the snapshot the saver would capture, the run draws the frames, and
// the core's presentation shows them on a 32-bit screen picture, which is
// turned into RGB for the PNG files.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pixel_format.h"
#include "pixels.h"
#include "presentation.h"
#include "saver_run.h"
#include "texture.h"

namespace rollimar {

struct SessionSetup {
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  int32_t frameWidth = 400;
  bool resample = true;
  bool fullScreen = true;  // else the frame drifts at its own size on black
  PixelFormat format = PixelFormat::pf16bit;
  uint32_t seed = 1;
};

// The motion state a frame was drawn with, and where it is shown.
struct FrameRecord {
  int32_t frame = 0;
  int32_t Angle = 0;
  int32_t Zoom = 0;
  int32_t PanRow = 0;
  int32_t PanCol = 0;
  int32_t WinX = 0;
  int32_t WinY = 0;
};

class Session {
 public:
  // `desktop` is the picture already at the screen's size.
  Session(const RgbImage& desktop, const SessionSetup& setup);

  // Draws the next frame and tells what it was drawn with and where it goes.
  FrameRecord NextFrame();

  TexturePath TexturePathUsed() const { return run_.TexturePathUsed(); }
  const Texture& TextureUsed() const { return run_.TextureUsed(); }
  FrameView Frame() const { return run_.Frame(); }

  // The last frame by itself, and the screen as a 32-bit screen shows it:
  // the frame stretched over it, or at (WinX, WinY) on black.
  RgbImage FrameImage();
  RgbImage ScreenImage();

 private:
  // The screen picture's memory, black, at this size.
  ScreenView Screen(int32_t width, int32_t height);

  SaverRun run_;
  int32_t framesDrawn_ = 0;
  std::optional<ScreenComposer> screenComposer_;
  std::vector<uint32_t> screen_;
};

}  // namespace rollimar
