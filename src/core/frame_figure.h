// The frame-rate figure's place and look: drawn into the frame itself, its
// cell's top-left corner at (2, 2), dark text on an opaque white cell, so it
// is stretched with the frame or travels with it. A shell that rasterizes
// the text into a mask of its own has it put into the frame here.
#pragma once

#include <cstdint>
#include <vector>

#include "pixel_format.h"

namespace rollimar {

inline constexpr int32_t kFigureLeft = 2;
inline constexpr int32_t kFigureTop = 2;
// 0x00RRGGBB of the cell, and of the text where the system does not give
// its own window-text colour.
inline constexpr uint32_t kFigureCellXrgb = 0x00FFFFFF;
inline constexpr uint32_t kFigureInkXrgb = 0x00000000;

// The figure's text as a mask of its cell, row by row, 1 where the text is.
struct FigureMask {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> ink;
};

// The figure into the frame at (kFigureLeft, kFigureTop), cut at the frame's
// edges: `inkPixel` where the mask has ink, `cellPixel` elsewhere in the
// cell, both frame pixel values (a palette index in a pf8bit frame).
void DrawFigure(const FigureMask& mask, uint16_t inkPixel, uint16_t cellPixel, const FrameView& frame);

}  // namespace rollimar
