// The figure's cell copied into the frame pixel by pixel, in the frame's format.
#include "frame_figure.h"

#include <algorithm>
#include <cstring>

namespace rollimar {

// Overwrites the whole cell, paper as well as ink, after cutting it at the frame's right and
// bottom edges.
void DrawFigure(const FigureMask& mask, uint16_t inkPixel, uint16_t cellPixel, const FrameView& frame) {
  // A mask 10 high in a frame 8 high gives 6 rows; zero or less draws nothing.
  const int32_t rows = std::min(mask.height, frame.height - kFigureTop);
  const int32_t columns = std::min(mask.width, frame.width - kFigureLeft);
  for (int32_t y = 0; y < rows; ++y) {
    uint8_t* out = frame.pixels + (kFigureTop + y) * frame.stride;
    for (int32_t x = 0; x < columns; ++x) {
      // Steps by the mask's full width, not `columns`, so a cut row still starts correctly.
      const uint16_t value = mask.ink[static_cast<std::size_t>(y * mask.width + x)] != 0 ? inkPixel : cellPixel;
      if (frame.format == PixelFormat::pf8bit) {
        out[kFigureLeft + x] = static_cast<uint8_t>(value);
      } else {
        // Copied bytewise, as `out` need not be aligned for uint16_t.
        std::memcpy(out + 2 * (kFigureLeft + x), &value, sizeof value);
      }
    }
  }
}

}  // namespace rollimar
