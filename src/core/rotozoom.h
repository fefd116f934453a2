// The rotozoom renderer: every frame pixel takes one texel through a rotating,
// scaling and panning mapping in wrapping 32-bit fixed point, then a two-pixel
// black border is drawn and the motion advances.
#pragma once

#include <cstdint>

#include "motion.h"
#include "pixel_format.h"
#include "texture.h"
#include "trig.h"

namespace rollimar {

// Change of the two texture coordinates from one pixel to the next in a row.
struct FrameSteps {
  uint32_t RowDelta;
  uint32_t ColDelta;
};

// The coordinates at the start of one frame row (before the first step).
struct RowStart {
  uint32_t RowCoord;
  uint32_t ColCoord;
};

FrameSteps ComputeFrameSteps(int32_t sine, int32_t cosine, int32_t zoom);
RowStart ComputeRowStart(int32_t sine, int32_t cosine, int32_t zoom, int32_t frameWidth, int32_t rowOffset,
                         int32_t panRow, int32_t panCol);

// The texel a pair of coordinates names: its row is bits 17..24 of RowCoord
// and its column bits 16..24 of ColCoord, so the texture repeats without end.
inline constexpr uint32_t kTexelRowShift = 17;
inline constexpr uint32_t kTexelColumnShift = 16;
// Its index row * 512 + column comes from one shift per coordinate: the row
// bits land on bits 9..16 of the index when RowCoord is shifted by 8.
inline constexpr uint32_t kRowIndexShift = kTexelRowShift - kTextureColumnShift;
inline constexpr uint32_t kRowIndexMask = static_cast<uint32_t>(kTextureHeight - 1) << kTextureColumnShift;
inline constexpr uint32_t kColumnIndexMask = static_cast<uint32_t>(kTextureWidth - 1);

constexpr uint32_t TexelIndex(uint32_t rowCoord, uint32_t colCoord) {
  return ((rowCoord >> kRowIndexShift) & kRowIndexMask) | ((colCoord >> kTexelColumnShift) & kColumnIndexMask);
}

// The pixels the loops draw, in blocks of eight: the leftmost 8 * (W / 8)
// columns of the top 2 * (H / 2) rows.
inline constexpr int32_t kBlockPixels = 8;

// One frame's walk through the texture, shared by every implementation of
// the pixel loop: the steps from pixel to pixel, and where each row starts.
class FrameWalk {
 public:
  FrameWalk(const TrigTables& tables, const MotionState& motion, const FrameView& frame);

  const FrameSteps& Steps() const noexcept { return steps_; }
  int32_t Blocks() const noexcept { return blocks_; }
  int32_t Rows() const noexcept { return 2 * half_; }
  // The coordinates before the first pixel of row y (0 at the top).
  RowStart Row(int32_t y) const;

 private:
  int32_t sine_;
  int32_t cosine_;
  int32_t zoom_;
  int32_t width_;
  int32_t half_;
  int32_t panRow_;
  int32_t panCol_;
  FrameSteps steps_;
  int32_t blocks_;
};

// The pixels of the frame drawn from the state (the leftmost 8 * (W / 8)
// columns of the top 2 * (H / 2) rows). Picks the fastest implementation.
void DrawRotozoom(const Texture& texture, const TrigTables& tables, const MotionState& motion, const FrameView& frame);

// The portable pixel loop, kept as the reference the fast one must match.
void DrawRotozoomPortable(const Texture& texture, const TrigTables& tables, const MotionState& motion,
                          const FrameView& frame);

// Rows 0, 1, H-2, H-1 and columns 0, 1, W-2, W-1 become 0.
void DrawBorder(const FrameView& frame);

// One whole frame: pixels from the state, border, then the motion advance.
void RenderFrame(const Texture& texture, const TrigTables& tables, MotionState& motion, const MotionBounds& bounds,
                 RandomSource& random, const FrameView& frame);

}  // namespace rollimar
