// The motion state: pan, zoom and angle walking at random, and the drift and
// bounce of the windowed frame over the screen. Speeds are in hundredths of a
// pixel per frame.
#pragma once

#include <cstdint>

#include "random_source.h"

namespace rollimar {

struct MotionState {
  int32_t PanRow = 0;      // 1/128 texel row
  int32_t PanCol = 0;      // 1/64 texel column
  int32_t Zoom = 0;        // 1..127; 64 is the start
  int32_t PanRowStep = 0;  // -256..256
  int32_t PanColStep = 0;  // -256..256
  int32_t ZoomStep = 0;    // -1, 0, 1
  int32_t Angle = 0;       // 0..255, 256 steps per turn
  int32_t AngleStep = 0;   // -4..4
  int32_t WinX = 0;        // frame's left edge on the screen
  int32_t WinY = 0;        // frame's top edge on the screen
  int32_t WinXSpeed = 0;   // +-20..180 hundredths of a pixel per frame
  int32_t WinYSpeed = 0;
  int32_t WinXFrac = 0;  // -99..99 hundredths not yet moved
  int32_t WinYFrac = 0;
};

struct MotionBounds {
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
};

// Ten draws in a fixed order. On an axis where the screen is smaller than the
// frame the place is 0 and no place is drawn for it.
void InitMotion(MotionState& motion, const MotionBounds& bounds, RandomSource& random);

// One frame's advance: three to nine draws in a fixed order.
void AdvanceMotion(MotionState& motion, const MotionBounds& bounds, RandomSource& random);

}  // namespace rollimar
