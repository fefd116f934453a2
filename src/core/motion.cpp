// Initial motion state and its per-frame advance. The order of the random
// draws is part of the behaviour: a frame makes its tests and re-draws in a
// fixed sequence, so a scripted source reproduces any run exactly.
#include "motion.h"

namespace rollimar {

namespace {

constexpr int32_t kRedrawChance = 80;  // each group of steps is drawn anew 1 time in 80
constexpr int32_t kZoomStart = 64;
constexpr int32_t kZoomLowest = 1;
constexpr int32_t kZoomHighest = 127;
constexpr int32_t kHundredths = 100;

int32_t DrawPanStep(RandomSource& random) { return random.Random(513) - 256; }
int32_t DrawZoomStep(RandomSource& random) { return random.Random(3) - 1; }
int32_t DrawAngleStep(RandomSource& random) { return random.Random(9) - 4; }
int32_t DrawSpeedSize(RandomSource& random) { return random.Random(161) + 20; }

// How far the frame may be placed from the screen's edge on one axis. A
// screen smaller than the frame leaves no room, and the frame stays at 0.
int32_t PlaceLimit(int32_t screenSize, int32_t frameSize) {
  return screenSize > frameSize ? screenSize - frameSize : 0;
}

int32_t DrawPlace(int32_t screenSize, int32_t frameSize, RandomSource& random) {
  if (screenSize < frameSize) return 0;  // an empty range: nothing to draw from
  return random.Random(screenSize - frameSize + 1);
}

int32_t DrawSpeed(RandomSource& random) {
  const int32_t size = DrawSpeedSize(random);
  return random.Random(2) == 0 ? -size : size;
}

// Moves the frame by the whole pixels its remainder has gathered, then turns
// it back at either edge with a fresh speed; the remainder survives a bounce.
void Drift(int32_t& place, int32_t& speed, int32_t& frac, int32_t limit, RandomSource& random) {
  frac += speed;
  if (speed < 0) {
    while (frac <= -kHundredths) {
      --place;
      frac += kHundredths;
    }
  } else {
    while (frac >= kHundredths) {
      ++place;
      frac -= kHundredths;
    }
  }
  if (place < 0) {
    place = 0;
    speed = DrawSpeedSize(random);
  } else if (place > limit) {
    place = limit;
    speed = -DrawSpeedSize(random);
  }
}

int32_t WrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

void InitMotion(MotionState& motion, const MotionBounds& bounds, RandomSource& random) {
  motion.PanRow = 0;
  motion.PanCol = 0;
  motion.Zoom = kZoomStart;
  motion.PanRowStep = DrawPanStep(random);
  motion.PanColStep = DrawPanStep(random);
  motion.ZoomStep = DrawZoomStep(random);
  motion.Angle = 0;
  motion.AngleStep = DrawAngleStep(random);
  motion.WinX = DrawPlace(bounds.screenWidth, bounds.frameWidth, random);
  motion.WinY = DrawPlace(bounds.screenHeight, bounds.frameHeight, random);
  motion.WinXSpeed = DrawSpeed(random);
  motion.WinYSpeed = DrawSpeed(random);
  // A fresh window holds zero remainders; setting them keeps a reused state
  // equal to a fresh one.
  motion.WinXFrac = 0;
  motion.WinYFrac = 0;
}

void AdvanceMotion(MotionState& motion, const MotionBounds& bounds, RandomSource& random) {
  if (random.Random(kRedrawChance) == 0) {
    motion.PanRowStep = DrawPanStep(random);
    motion.PanColStep = DrawPanStep(random);
  }
  motion.PanRow = WrappingAdd(motion.PanRow, motion.PanRowStep);
  motion.PanCol = WrappingAdd(motion.PanCol, motion.PanColStep);

  if (random.Random(kRedrawChance) == 0) motion.ZoomStep = DrawZoomStep(random);
  motion.Zoom += motion.ZoomStep;
  if (motion.Zoom < kZoomLowest) {
    motion.Zoom = kZoomLowest;
    motion.ZoomStep = 1;
  } else if (motion.Zoom > kZoomHighest) {
    motion.Zoom = kZoomHighest;
    motion.ZoomStep = -1;
  }

  if (random.Random(kRedrawChance) == 0) motion.AngleStep = DrawAngleStep(random);
  motion.Angle = (motion.Angle + motion.AngleStep) & 255;

  Drift(motion.WinX, motion.WinXSpeed, motion.WinXFrac, PlaceLimit(bounds.screenWidth, bounds.frameWidth), random);
  Drift(motion.WinY, motion.WinYSpeed, motion.WinYFrac, PlaceLimit(bounds.screenHeight, bounds.frameHeight), random);
}

}  // namespace rollimar
