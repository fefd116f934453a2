// Pixel conversions between the pictures rollimar-render reads and writes
// (8-bit RGB) and the saver's working formats (16-bit 5-6-5 and the indices of
// a fixed 256-colour palette), the screen pictures of the core's presentation
// (32-bit XRGB), and the scaling of a desktop picture to the screen's size.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "presentation.h"

namespace rollimar {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A picture of RGB triples, rows top-down, no padding.
struct RgbImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes

  RgbImage() = default;
  RgbImage(int32_t w, int32_t h);  // black
  Rgb At(int32_t x, int32_t y) const;
  void Set(int32_t x, int32_t y, Rgb colour);
};

constexpr Rgb RgbFromXrgb(uint32_t p) {
  return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
}
constexpr uint32_t XrgbFromRgb(Rgb c) { return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }
// The 5-6-5 pixel of an RGB colour, by the core's one conversion.
constexpr uint16_t ToRgb565(Rgb c) { return Rgb565FromXrgb(XrgbFromRgb(c)); }

// The palette of the simulated 8-bit display, laid out like a system palette:
// the 20 static colours at 0-9 and 246-255 (index 0 black, which the border
// uses), a 6x6x6 colour cube at 10-225 and a grey ramp at 226-245.
using Palette = std::array<Rgb, 256>;
const Palette& DisplayPalette();
// The same entries as the core's presentation takes them.
XrgbPalette DisplayXrgbPalette();

// Nearest palette entry by squared RGB distance; the lowest index wins a tie.
uint8_t NearestPaletteIndex(Rgb colour);

// The desktop picture scaled to the screen's size when they differ, each
// target pixel taking the source pixel at floor(x * sw / width),
// floor(y * sh / height).
RgbImage ScaleNearest(const RgbImage& source, int32_t width, int32_t height);

std::vector<uint16_t> ToRgb565Pixels(const RgbImage& image);
std::vector<uint8_t> ToPalettePixels(const RgbImage& image);

// A 32-bit XRGB screen picture as RGB.
RgbImage FromXrgbPixels(const ScreenView& screen);

}  // namespace rollimar
