// The figure's cell lands at (2, 2) of the frame in the frame's format, ink
// where the mask has it and the cell's colour elsewhere, cut at the frame's
// edges, and nothing else of the frame changes.
#include <gtest/gtest.h>

#include <random>

#include "frame_figure.h"
#include "pixel_buffer.h"

namespace rollimar {
namespace {

TEST(FrameFigure, CellAtTwoTwoInTheFramesFormat) {
  EXPECT_EQ(kFigureLeft, 2);
  EXPECT_EQ(kFigureTop, 2);
  EXPECT_EQ(Rgb565FromXrgb(kFigureCellXrgb), 0xFFFF);
  EXPECT_EQ(Rgb565FromXrgb(kFigureInkXrgb), 0x0000);

  std::mt19937 random(8);
  FigureMask mask{5, 4, {}};
  for (int32_t i = 0; i < 20; ++i) mask.ink.push_back(static_cast<uint8_t>(i % 3 == 0));
  const struct {
    int32_t width, height;
    PixelFormat format;
    uint16_t ink, cell;
  } frames[] = {{12, 9, PixelFormat::pf16bit, 0x0000, 0xFFFF},
                {12, 9, PixelFormat::pf8bit, 0, 255},
                {5, 4, PixelFormat::pf16bit, 0x1234, 0xFEDC},  // the cell cut at the right and the bottom
                {2, 2, PixelFormat::pf8bit, 7, 9}};            // no room for it at all
  for (const auto& f : frames) {
    PixelBuffer frame = PixelBuffer::Noise(f.width, f.height, BytesPerPixel(f.format), 3, random);
    const PixelBuffer before = frame;
    DrawFigure(mask, f.ink, f.cell, frame.Frame());
    for (int32_t y = 0; y < f.height; ++y) {
      for (int32_t x = 0; x < f.width; ++x) {
        const int32_t mx = x - 2, my = y - 2;
        const bool inCell = mx >= 0 && mx < mask.width && my >= 0 && my < mask.height;
        const uint32_t expected = !inCell ? before.At(x, y) : mask.ink[my * mask.width + mx] ? f.ink : f.cell;
        ASSERT_EQ(frame.At(x, y), expected) << f.width << "x" << f.height << " at (" << x << ", " << y << ")";
      }
    }
    EXPECT_TRUE(frame.OutsideUnchanged(before));
  }
}

}  // namespace
}  // namespace rollimar
