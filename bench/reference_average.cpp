// Block averaging exactly as the algorithm reads: for every texel its block
// bounds from 32-bit products, nested loops over the block's rows and
// columns, three signed divisions.
#include "reference_average.h"

#include <cstring>

namespace rollimar::bench {

void AverageTextureStraightforward(const SnapshotView& snapshot, Texture& texture) {
  const uint32_t width = static_cast<uint32_t>(snapshot.width);
  const uint32_t height = static_cast<uint32_t>(snapshot.height);
  uint16_t* texels = texture.Data16();
  for (uint32_t r = 0; r < 256; ++r) {
    for (uint32_t c = 0; c < 512; ++c) {
      // Both ends are inclusive and each block starts where the last one stopped: at height 600,
      // row 1 covers 600 >> 8 = 2 to (1200 >> 8) - 1 = 3, and row 2 starts at 4.
      const int32_t y0 = static_cast<int32_t>((height * r) >> 8);
      const int32_t y1 = static_cast<int32_t>((height * (r + 1)) >> 8) - 1;
      const int32_t x0 = static_cast<int32_t>((width * c) >> 9);
      const int32_t x1 = static_cast<int32_t>((width * (c + 1)) >> 9) - 1;
      uint32_t red = 0, green = 0, blue = 0;
      for (int32_t y = y0; y <= y1; ++y) {
        const uint8_t* row = snapshot.pixels + static_cast<std::ptrdiff_t>(y) * snapshot.stride;
        for (int32_t x = x0; x <= x1; ++x) {
          uint16_t pixel;
          std::memcpy(&pixel, row + 2 * static_cast<std::ptrdiff_t>(x), sizeof pixel);
          // Channels are summed in place, without shifting them down.
          red += static_cast<uint16_t>(pixel & snapshot.redMask);
          green += static_cast<uint16_t>(pixel & snapshot.greenMask);
          blue += static_cast<uint16_t>(pixel & snapshot.blueMask);
        }
      }
      // Below 512 x 256 some blocks are empty and n would be 0, a division by zero.
      const int32_t n = (x1 - x0 + 1) * (y1 - y0 + 1);
      // Division binds tighter than the mask, which then cuts off bits that fell below the
      // channel. With a mask of 0xF800, 0x0800 and 0x1000 sum to 0x1800, halve to 0x0C00 and leave
      // 0x0800.
      const int32_t redMean = static_cast<int32_t>(red) / n & snapshot.redMask;
      const int32_t greenMean = static_cast<int32_t>(green) / n & snapshot.greenMask;
      const int32_t blueMean = static_cast<int32_t>(blue) / n & snapshot.blueMask;
      texels[r * 512 + c] = static_cast<uint16_t>(redMean + greenMean + blueMean);
    }
  }
}

}  // namespace rollimar::bench
