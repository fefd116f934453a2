// Buffers and sizes for the enlarging tests: a 5-6-5 frame of random pixels
// and a screen buffer filled with noise beforehand, both padded pixel
// buffers, the screen optionally starting off a 32-byte boundary, so that
// pixels the enlarging must leave alone are compared too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "enlarge.h"
#include "pixel_buffer.h"

namespace rollimar {

// A 5-6-5 frame of random pixels, six bytes of padding after each row.
inline PixelBuffer EnlargeFrame(int32_t width, int32_t height, std::mt19937& random) {
  return PixelBuffer::Noise(width, height, 2, 6, random);
}

// A 32-bit screen of noise, three pixels of padding after each row (or rows
// back to back, as in the saver's own buffers), starting `offset` bytes (a
// multiple of 4) into its memory.
inline PixelBuffer EnlargeScreen(int32_t width, int32_t height, std::size_t offset, std::mt19937& random,
                                 bool padded = true) {
  return PixelBuffer::Noise(width, height, 4, padded ? 12 : 0, random, offset);
}

// Every kind of stores, and the screens that take different roads through
// them: padded rows, and rows back to back.
inline constexpr ScreenStores kEveryScreenStores[] = {ScreenStores::kPlain, ScreenStores::kString,
                                                      ScreenStores::kStreaming};
inline constexpr bool kPaddedAndBackToBack[] = {true, false};

// Frame and screen sizes of the saver, and odd ones around the paths' steps:
// screens narrower than one block of eight pixels, single blocks, groups of
// four blocks with and without leftover blocks and pixels, equal sizes, a
// single frame row or column, and screen starts off a 32-byte boundary.
struct EnlargeSizes {
  int32_t frameWidth, frameHeight, screenWidth, screenHeight;
  std::size_t screenOffset;  // bytes before the screen's first pixel
};

inline constexpr EnlargeSizes kEnlargeSizes[] = {
    {400, 300, 1024, 768, 0},  {400, 300, 1920, 1080, 4}, {400, 300, 1366, 768, 0}, {640, 480, 1280, 1024, 0},
    {160, 120, 1366, 768, 12}, {401, 301, 1367, 769, 4},  {400, 300, 400, 300, 0},  {31, 17, 257, 129, 8},
    {7, 5, 13, 11, 0},         {1, 1, 9, 3, 4},           {3, 2, 7, 2, 0},          {8, 3, 8, 40, 0},
    {5, 4, 31, 6, 4},          {9, 1, 32, 5, 0},          {1, 7, 41, 7, 28},        {20, 20, 39, 97, 0},
};

// Random size pairs: frames of 1 to 70 pixels a side over screens of up to
// nine times that, starting 0 to 28 bytes past a 32-byte boundary.
inline std::vector<EnlargeSizes> RandomEnlargeSizes(std::mt19937& random, int count) {
  std::vector<EnlargeSizes> sizes;
  std::uniform_int_distribution<int32_t> side(1, 70), scale(1, 9), offset(0, 7);
  for (int i = 0; i < count; ++i) {
    const int32_t frameWidth = side(random), frameHeight = side(random);
    std::uniform_int_distribution<int32_t> width(frameWidth, frameWidth * scale(random));
    std::uniform_int_distribution<int32_t> height(frameHeight, frameHeight * scale(random));
    sizes.push_back(
        {frameWidth, frameHeight, width(random), height(random), 4 * static_cast<std::size_t>(offset(random))});
  }
  return sizes;
}

}  // namespace rollimar
