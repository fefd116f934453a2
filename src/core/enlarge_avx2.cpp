// Enlarging with AVX2. Gives exactly the pixels of EnlargePortable: the same
// colour conversion in eight lanes, and the column map applied eight screen
// columns at a time as one permutation of eight neighbouring frame pixels.
#include <immintrin.h>

#include <cassert>
#include <cstring>

#include "enlarge.h"

#define ROLLIMAR_AVX2_FN __attribute__((target("avx2")))

namespace rollimar {

namespace {

constexpr int32_t kLanes = 8;

// Blocks of eight screen pixels worked out before they are stored: 128
// bytes, two whole cache lines of an aligned screen row.
constexpr std::size_t kGroup = 4;

// Xrgb8888From565 of eight pixels in 32-bit lanes.
ROLLIMAR_AVX2_FN inline __m256i Xrgb8888From565x8(__m256i pixels) {
  const __m256i red = _mm256_srli_epi32(pixels, 11);
  const __m256i green = _mm256_and_si256(_mm256_srli_epi32(pixels, 5), _mm256_set1_epi32(0x3F));
  const __m256i blue = _mm256_and_si256(pixels, _mm256_set1_epi32(0x1F));
  const __m256i red8 = _mm256_or_si256(_mm256_slli_epi32(red, 3), _mm256_srli_epi32(red, 2));
  const __m256i green8 = _mm256_or_si256(_mm256_slli_epi32(green, 2), _mm256_srli_epi32(green, 4));
  const __m256i blue8 = _mm256_or_si256(_mm256_slli_epi32(blue, 3), _mm256_srli_epi32(blue, 2));
  return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(red8, 16), _mm256_slli_epi32(green8, 8)), blue8);
}

ROLLIMAR_AVX2_FN void ConvertRow(const uint8_t* in, int32_t width, uint32_t* out) {
  int32_t x = 0;
  for (; x + kLanes <= width; x += kLanes) {
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), Xrgb8888From565x8(_mm256_cvtepu16_epi32(words)));
  }
  for (; x < width; ++x) {
    uint16_t pixel;
    std::memcpy(&pixel, in + 2 * x, sizeof pixel);
    out[x] = Xrgb8888From565(pixel);
  }
}

// The eight screen pixels of a block: the eight frame pixels from its first
// column on, rearranged by its column offsets.
ROLLIMAR_AVX2_FN inline __m256i SpreadBlock(const uint32_t* converted, int32_t first, const uint64_t& offsets) {
  const __m256i near = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(converted + first));
  const __m256i lanes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&offsets)));
  return _mm256_permutevar8x32_epi32(near, lanes);
}

}  // namespace

// The stores go through the cache: streaming stores measured no faster even
// where the screen buffer outgrows the cache, and slower where it fits, and
// the copy to the window reads the buffer right after.
ROLLIMAR_AVX2_FN void FrameEnlarger::EnlargeAvx2(const FrameView& frame, const XrgbView& screen) {
  assert(static_cast<std::size_t>(frame.width) + kLanes - 1 == sourceRow_.size() &&
         static_cast<std::size_t>(screen.width) == columns_.size() &&
         static_cast<std::size_t>(screen.height) == rows_.size());
  // Locals, because the vector stores below could alias any member.
  const int32_t* const rows = rows_.data();
  const int32_t* const columns = columns_.data();
  const int32_t* const firsts = blockFirst_.data();
  const uint64_t* const offsets = blockOffsets_.data();
  uint32_t* const converted = sourceRow_.data();
  const std::size_t blocks = blockFirst_.size();
  const std::size_t width = columns_.size();
  const int32_t height = screen.height;
  const std::ptrdiff_t stride = screen.stride;

  for (int32_t y = 0; y < height;) {
    const int32_t shown = rows[y];
    int32_t end = y + 1;
    while (end < height && rows[end] == shown) ++end;
    if (frame.format == PixelFormat::pf8bit) {
      ConvertIndexRow(frame.pixels + shown * frame.stride, frame.width);
    } else {
      ConvertRow(frame.pixels + shown * frame.stride, frame.width, converted);
    }

    uint8_t* const top = screen.pixels + y * stride;
    std::size_t b = 0;
    for (; b + kGroup <= blocks; b += kGroup) {
      __m256i spread[kGroup];
      for (std::size_t k = 0; k < kGroup; ++k) spread[k] = SpreadBlock(converted, firsts[b + k], offsets[b + k]);
      uint8_t* out = top + sizeof(__m256i) * b;
      for (int32_t r = y; r < end; ++r, out += stride) {
        for (std::size_t k = 0; k < kGroup; ++k) {
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + sizeof(__m256i) * k), spread[k]);
        }
      }
    }
    for (; b < blocks; ++b) {
      const __m256i spread = SpreadBlock(converted, firsts[b], offsets[b]);
      uint8_t* out = top + sizeof(__m256i) * b;
      for (int32_t r = y; r < end; ++r, out += stride) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), spread);
    }
    for (std::size_t x = kLanes * blocks; x < width; ++x) {
      const uint32_t pixel = converted[columns[x]];
      uint8_t* out = top + sizeof pixel * x;
      for (int32_t r = y; r < end; ++r, out += stride) std::memcpy(out, &pixel, sizeof pixel);
    }
    y = end;
  }
}

}  // namespace rollimar
