// One run of the saver without Windows: the desktop picture made into the
// snapshot and the texture the saver would build from it, then frame after
// frame of the real renderer and motion, shown the way the saver shows them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "motion.h"
#include "pixel_format.h"
#include "pixels.h"
#include "random_source.h"
#include "rotozoom.h"
#include "texture.h"
#include "trig.h"

namespace rollimar {

struct SessionSetup {
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  int32_t frameWidth = 400;  // the height follows, 3:4
  bool resample = true;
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

  // Draws the next frame (then advances the motion, as the saver does) and
  // tells what it was drawn with and where it goes.
  FrameRecord NextFrame();

  TexturePath Path() const { return path_; }
  const Texture& TextureUsed() const { return *texture_; }
  FrameView Frame();

  // The last frame by itself, over the whole screen, or at (WinX, WinY).
  RgbImage FrameImage() const;
  RgbImage FullScreenImage() const;
  RgbImage WindowedImage() const;

 private:
  SessionSetup setup_;
  int32_t frameHeight_;
  TexturePath path_;
  std::unique_ptr<Texture> texture_;
  TrigTables tables_;
  MotionBounds bounds_;
  SeededRandom random_;
  MotionState motion_;
  int32_t framesDrawn_ = 0;
  // The frame buffer, cleared once like the saver's and then only drawn on.
  std::vector<uint16_t> frame16_;
  std::vector<uint8_t> frame8_;
};

}  // namespace rollimar
