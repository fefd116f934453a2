// Pixel conversions, the simulated display palette and nearest-pixel scaling
// for rollimar-render.
#include "pixels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace rollimar {

// The sides are widened before multiplying, since a product such as 30000 * 30000 * 3 does not fit
// in 32 bits. Neither side may be negative.
RgbImage::RgbImage(int32_t w, int32_t h)
    : width(w), height(h), rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 0) {}

// The coordinates are not checked: x must be below width and y below height. In a picture 4 wide,
// pixel (1, 2) starts at byte (2 * 4 + 1) * 3 = 27.
Rgb RgbImage::At(int32_t x, int32_t y) const {
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

void RgbImage::Set(int32_t x, int32_t y, Rgb colour) {
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
  rgb[i] = colour.r;
  rgb[i + 1] = colour.g;
  rgb[i + 2] = colour.b;
}

namespace {

// Fills all 256 entries: 10 low static colours, 216 cube colours, 20 greys and 10 high static
// colours. The running index i goes from 10 to 246, just where the high colours begin, so changing
// the size of one block means moving the others.
Palette MakeDisplayPalette() {
  Palette p{};
  // The static colours Windows reserves at both ends of an 8-bit palette.
  constexpr std::array<Rgb, 10> low = {{{0, 0, 0},
                                        {128, 0, 0},
                                        {0, 128, 0},
                                        {128, 128, 0},
                                        {0, 0, 128},
                                        {128, 0, 128},
                                        {0, 128, 128},
                                        {192, 192, 192},
                                        {192, 220, 192},
                                        {166, 202, 240}}};
  constexpr std::array<Rgb, 10> high = {{{255, 251, 240},
                                         {160, 160, 164},
                                         {128, 128, 128},
                                         {255, 0, 0},
                                         {0, 255, 0},
                                         {255, 255, 0},
                                         {0, 0, 255},
                                         {255, 0, 255},
                                         {0, 255, 255},
                                         {255, 255, 255}}};
  std::copy(low.begin(), low.end(), p.begin());
  std::copy(high.begin(), high.end(), p.begin() + 246);
  std::size_t i = 10;
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        // The entry for levels r, g, b lands at 10 + 36r + 6g + b, and steps of 51 reach from 0 to
        // 255. Pure red (5, 0, 0) is therefore entry 190, and it repeats the static red at 249.
        p[i++] = {static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51), static_cast<uint8_t>(b * 51)};
      }
    }
  }
  // Greys between the cube's levels (12, 24, ..., 242) fill 226-245.
  for (int k = 0; k < 20; ++k) {
    // Dividing by 21 rather than 20 leaves out black and white, which the palette already has. The
    // integer division rounds down: k = 19 gives 5100 / 21 = 242.
    const auto v = static_cast<uint8_t>((k + 1) * 255 / 21);
    p[i++] = {v, v, v};
  }
  return p;
}

}  // namespace

XrgbPalette DisplayXrgbPalette() {
  XrgbPalette out{};
  const Palette& palette = DisplayPalette();
  for (std::size_t i = 0; i < palette.size(); ++i) out[i] = XrgbFromRgb(palette[i]);
  return out;
}

const Palette& DisplayPalette() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const Palette palette = MakeDisplayPalette();
  return palette;
}

// Compares against all 256 entries. The largest possible distance is 3 * 255 * 255 = 195075, so
// int32_t is wide enough and entry 0 always replaces the starting value.
uint8_t NearestPaletteIndex(Rgb colour) {
  const Palette& palette = DisplayPalette();
  int32_t best = 0;
  int32_t bestDistance = INT32_MAX;
  for (int32_t i = 0; i < 256; ++i) {
    const int32_t dr = colour.r - palette[i].r;
    const int32_t dg = colour.g - palette[i].g;
    const int32_t db = colour.b - palette[i].b;
    const int32_t d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the first of equal entries: pure red gives 190 from the cube,
    // not 249, and black gives 0, not 10.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

RgbImage ScaleNearest(const RgbImage& source, int32_t width, int32_t height) {
  RgbImage out(width, height);
  // The source column depends only on x, so it is worked out once and reused for every row.
  std::vector<int32_t> columns(static_cast<std::size_t>(width));
  for (int32_t x = 0; x < width; ++x) {
    // The product is taken in 64 bits before dividing. Since x is below width, the result stays
    // below source.width. Going from 2 columns to 4 gives 0, 0, 1, 1; going from 4 to 2 gives 0,
    // 2.
    columns[static_cast<std::size_t>(x)] = static_cast<int32_t>(int64_t{x} * source.width / width);
  }
  for (int32_t y = 0; y < height; ++y) {
    const auto sy = static_cast<int32_t>(int64_t{y} * source.height / height);
    for (int32_t x = 0; x < width; ++x) {
      out.Set(x, y, source.At(columns[static_cast<std::size_t>(x)], sy));
    }
  }
  return out;
}

std::vector<uint16_t> ToRgb565Pixels(const RgbImage& image) {
  std::vector<uint16_t> out(image.rgb.size() / 3);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = ToRgb565({image.rgb[3 * i], image.rgb[3 * i + 1], image.rgb[3 * i + 2]});
  }
  return out;
}

std::vector<uint8_t> ToPalettePixels(const RgbImage& image) {
  std::vector<uint8_t> out(image.rgb.size() / 3);
  // Desktops are mostly runs of one colour; skip the search while it repeats.
  Rgb last{0, 0, 0};
  // Must be the palette index of the black that `last` starts with, because a picture that begins
  // with black takes it without a search. That holds while entry 0 is black.
  uint8_t lastIndex = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const Rgb c{image.rgb[3 * i], image.rgb[3 * i + 1], image.rgb[3 * i + 2]};
    if (!(c == last)) {
      last = c;
      lastIndex = NearestPaletteIndex(c);
    }
    out[i] = lastIndex;
  }
  return out;
}

RgbImage FromXrgbPixels(const ScreenView& screen) {
  RgbImage out(screen.width, screen.height);
  for (int32_t y = 0; y < screen.height; ++y) {
    // The stride counts bytes, so rows may be further apart than 4 * width.
    const uint8_t* row = screen.pixels + y * screen.stride;
    for (int32_t x = 0; x < screen.width; ++x) {
      uint32_t pixel;
      // memcpy reads the pixel without asking for an aligned address or breaking the aliasing
      // rules.
      std::memcpy(&pixel, row + 4 * static_cast<std::ptrdiff_t>(x), sizeof pixel);
      out.Set(x, y, RgbFromXrgb(pixel));
    }
  }
  return out;
}

}  // namespace rollimar
