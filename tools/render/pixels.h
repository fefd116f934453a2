// Pixel conversions between the pictures rollimar-render reads and writes
// (8-bit RGB) and the saver's working formats (16-bit 5-6-5 and the indices of
// a fixed 256-colour palette), plus the nearest-pixel scaling and placement
// that stand in for the display's StretchBlt and BitBlt.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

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

constexpr uint16_t ToRgb565(Rgb c) {
  return static_cast<uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
}

// Bit replication, so that 0 stays 0 and a full channel becomes 255.
constexpr Rgb FromRgb565(uint16_t p) {
  const uint32_t r = p >> 11;
  const uint32_t g = (p >> 5) & 63u;
  const uint32_t b = p & 31u;
  return {static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
          static_cast<uint8_t>(b << 3 | b >> 2)};
}

// The palette of the simulated 8-bit display, laid out like a system palette:
// the 20 static colours at 0-9 and 246-255 (index 0 black, which the border
// uses), a 6x6x6 colour cube at 10-225 and a grey ramp at 226-245.
using Palette = std::array<Rgb, 256>;
const Palette& DisplayPalette();

// Nearest palette entry by squared RGB distance; the lowest index wins a tie.
uint8_t NearestPaletteIndex(Rgb colour);

// The picture scaled to width x height, each target pixel taking the source
// pixel at floor(x * sw / width), floor(y * sh / height).
RgbImage ScaleNearest(const RgbImage& source, int32_t width, int32_t height);

std::vector<uint16_t> ToRgb565Pixels(const RgbImage& image);
std::vector<uint8_t> ToPalettePixels(const RgbImage& image);

RgbImage FromRgb565Pixels(const uint16_t* pixels, int32_t width, int32_t height);
RgbImage FromPalettePixels(const uint8_t* pixels, int32_t width, int32_t height);

// A black screen with the frame copied at (left, top), clipped to the screen.
RgbImage PlaceOnBlack(const RgbImage& frame, int32_t screenWidth, int32_t screenHeight,
                      int32_t left, int32_t top);

}  // namespace rollimar
