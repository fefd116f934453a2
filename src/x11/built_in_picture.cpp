// Drawing the built-in picture.
#include "built_in_picture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace rollimar::x11 {

// Fills a table with a light and a dark pixel value for each of eight colours, then picks one
// entry per pixel from its tile and its place in the weave. The 16-bit format computes its values
// without asking the server; otherwise they are cells allocated in the colormap.
Snapshot BuiltInPicture(Display* display, Colormap colormap, PixelFormat format, int32_t width, int32_t height) {
  static constexpr std::array<uint32_t, 8> kColours = {0xE04030, 0xF0C020, 0x40B050, 0x2090E0,
                                                       0x8040C0, 0xF07090, 0x30C0C0, 0xF0F0F0};
  std::array<uint16_t, 16> values{};
  for (std::size_t i = 0; i < kColours.size(); ++i) {
    const uint32_t light = kColours[i];
    // Halves each channel, 0xE04030 to 0x702018; the mask clears any bit shifted in from the
    // channel above.
    const uint32_t dark = (light >> 1) & 0x7F7F7Fu;
    for (const auto& [slot, colour] : {std::pair{2 * i, light}, std::pair{2 * i + 1, dark}}) {
      if (format == PixelFormat::pf16bit) {
        values[slot] = Rgb565FromXrgb(colour);
        continue;
      }
      XColor cell{};
      // Widens 8 bits to X's 16 over the full range: 0xFF becomes 0xFFFF.
      cell.red = static_cast<unsigned short>(((colour >> 16) & 0xFF) * 0x101);
      cell.green = static_cast<unsigned short>(((colour >> 8) & 0xFF) * 0x101);
      cell.blue = static_cast<unsigned short>((colour & 0xFF) * 0x101);
      // With no cell to be had, the entry falls back to white.
      values[slot] = XAllocColor(display, colormap, &cell) != 0
                         ? static_cast<uint16_t>(cell.pixel)
                         : static_cast<uint16_t>(WhitePixel(display, DefaultScreen(display)));
    }
  }
  Snapshot snapshot = BlankSnapshot(format, std::max(width, 1), std::max(height, 1));
  // At 1024 by 768 a tile is 768 / 6 = 128 pixels.
  const int32_t tile = std::max(8, std::min(snapshot.width, snapshot.height) / 6);
  for (int32_t y = 0; y < snapshot.height; ++y) {
    uint8_t* out = snapshot.pixels.data() + y * snapshot.stride;
    for (int32_t x = 0; x < snapshot.width; ++x) {
      // Each row of tiles starts three colours further on, so vertical neighbours differ too.
      const int32_t colour = (x / tile + 3 * (y / tile)) % 8;
      // With 128-pixel tiles the diagonal bands are 33 pixels wide, every fourth one dark.
      const bool weave = ((x + y) / (tile / 4 + 1)) % 4 == 0;
      const uint16_t value = values[static_cast<std::size_t>(2 * colour + (weave ? 1 : 0))];
      if (format == PixelFormat::pf8bit) {
        out[x] = static_cast<uint8_t>(value);
      } else {
        std::memcpy(out + 2 * x, &value, sizeof value);
      }
    }
  }
  return snapshot;
}

}  // namespace rollimar::x11
