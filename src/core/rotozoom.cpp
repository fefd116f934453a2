// The rotozoom pixel loop, the black border and the frame sequence. Every
// coordinate is an unsigned 32-bit value, so the wrap of the fixed-point
// products is defined and the texture repeats through the index masks.
#include "rotozoom.h"

#include <cstring>

#include "cpu_features.h"
#include "fast_paths.h"

namespace rollimar {

namespace {

uint32_t U32(int32_t value) { return static_cast<uint32_t>(value); }

// A signed 32-bit value halved, truncating toward zero. The product was
// formed in uint32 and is read back as the int32 it stands for.
uint32_t Halved(uint32_t product) { return U32(static_cast<int32_t>(product) / 2); }

void StorePixel(uint8_t* at, uint8_t value) { *at = value; }
void StorePixel(uint8_t* at, uint16_t value) { std::memcpy(at, &value, sizeof value); }

// Per pixel two adds, two shifts, two masks, one texture load and one store.
template <typename Pixel>
void DrawPixels(const Pixel* texels, const TrigTables& tables, const MotionState& motion, const FrameView& frame) {
  const FrameWalk walk(tables, motion, frame);
  const FrameSteps steps = walk.Steps();
  for (int32_t y = 0; y < walk.Rows(); ++y) {
    const RowStart start = walk.Row(y);
    uint32_t rowCoord = start.RowCoord;
    uint32_t colCoord = start.ColCoord;
    uint8_t* out = frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride;
    for (int32_t block = 0; block < walk.Blocks(); ++block) {
#pragma GCC unroll 8
      for (int32_t k = 0; k < kBlockPixels; ++k) {
        rowCoord += steps.RowDelta;
        colCoord += steps.ColDelta;
        StorePixel(out + k * sizeof(Pixel), texels[TexelIndex(rowCoord, colCoord)]);
      }
      out += kBlockPixels * sizeof(Pixel);
    }
  }
}

void ZeroRow(const FrameView& frame, int32_t y, std::size_t pixelSize) {
  if (y < 0 || y >= frame.height) return;
  std::memset(frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride, 0,
              static_cast<std::size_t>(frame.width) * pixelSize);
}

void ZeroColumn(const FrameView& frame, int32_t x, std::size_t pixelSize) {
  if (x < 0 || x >= frame.width) return;
  uint8_t* at = frame.pixels + static_cast<std::ptrdiff_t>(x) * static_cast<std::ptrdiff_t>(pixelSize);
  for (int32_t y = 0; y < frame.height; ++y, at += frame.stride) std::memset(at, 0, pixelSize);
}

}  // namespace

FrameSteps ComputeFrameSteps(int32_t sine, int32_t cosine, int32_t zoom) {
  return FrameSteps{(U32(cosine) * U32(zoom)) >> 7, (0u - U32(sine) * U32(zoom)) >> 7};
}

RowStart ComputeRowStart(int32_t sine, int32_t cosine, int32_t zoom, int32_t frameWidth, int32_t rowOffset,
                         int32_t panRow, int32_t panCol) {
  const uint32_t s = U32(sine);
  const uint32_t c = U32(cosine);
  const uint32_t z = U32(zoom);
  const uint32_t w = U32(frameWidth);
  const uint32_t v = U32(rowOffset);
  const uint32_t rowSum = s * v - Halved(c * w);
  const uint32_t colSum = Halved(s * w) + c * v;
  return RowStart{((z * rowSum) >> 7) + (U32(panRow) << 10), ((z * colSum) >> 7) + (U32(panCol) << 10)};
}

FrameWalk::FrameWalk(const TrigTables& tables, const MotionState& motion, const FrameView& frame)
    : sine_(tables.SinTable[motion.Angle]),
      cosine_(tables.CosTable[motion.Angle]),
      zoom_(motion.Zoom),
      width_(frame.width),
      half_(frame.height / 2),
      panRow_(motion.PanRow),
      panCol_(motion.PanCol),
      steps_(ComputeFrameSteps(sine_, cosine_, zoom_)),
      blocks_(frame.width / kBlockPixels) {}

RowStart FrameWalk::Row(int32_t y) const {
  return ComputeRowStart(sine_, cosine_, zoom_, width_, y - half_, panRow_, panCol_);
}

void DrawRotozoom(const Texture& texture, const TrigTables& tables, const MotionState& motion, const FrameView& frame) {
#if ROLLIMAR_HAVE_AVX2
  if (UseAvx2()) {
    DrawRotozoomAvx2(texture, tables, motion, frame);
    return;
  }
#endif
  DrawRotozoomPortable(texture, tables, motion, frame);
}

void DrawRotozoomPortable(const Texture& texture, const TrigTables& tables, const MotionState& motion,
                          const FrameView& frame) {
  if (frame.format == PixelFormat::pf8bit) {
    DrawPixels(texture.Data8(), tables, motion, frame);
  } else {
    DrawPixels(texture.Data16(), tables, motion, frame);
  }
}

// Two one-pixel outlines, the outer and the one inside it; on frames smaller
// than 4 pixels they overlap and only pixels that exist are touched.
void DrawBorder(const FrameView& frame) {
  const std::size_t pixelSize = static_cast<std::size_t>(BytesPerPixel(frame.format));
  for (const int32_t y : {0, 1, frame.height - 2, frame.height - 1}) ZeroRow(frame, y, pixelSize);
  for (const int32_t x : {0, 1, frame.width - 2, frame.width - 1}) ZeroColumn(frame, x, pixelSize);
}

void RenderFrame(const Texture& texture, const TrigTables& tables, MotionState& motion, const MotionBounds& bounds,
                 RandomSource& random, const FrameView& frame) {
  DrawRotozoom(texture, tables, motion, frame);
  DrawBorder(frame);
  AdvanceMotion(motion, bounds, random);
}

#if !ROLLIMAR_HAVE_AVX2
// A build without AVX2 code: UseAvx2() never holds, and the AVX2 entry point
// is the portable path.
void DrawRotozoomAvx2(const Texture& texture, const TrigTables& tables, const MotionState& motion,
                      const FrameView& frame) {
  DrawRotozoomPortable(texture, tables, motion, frame);
}
#endif

}  // namespace rollimar
