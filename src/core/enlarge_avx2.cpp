// Enlarging with AVX2. Gives exactly the pixels of EnlargePortable: the same
// colour conversion, sixteen pixels at a time, and the column map applied
// eight screen columns at a time as one permutation of eight neighbouring
// frame pixels.
#include <immintrin.h>

#include <cassert>
#include <cstring>

#include "enlarge.h"
#include "enlarge_rows.h"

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

// Xrgb8888From565 of sixteen pixels in 16-bit lanes, whose 64-bit quarters
// come in the order 0, 2, 1, 3: pixels 0 to 7 into `low`, 8 to 15 into
// `high`. (v << 3) | (v >> 2) of a 5-bit v is (v * 33) >> 2, and
// (v << 2) | (v >> 4) of a 6-bit v is (v * 65) >> 4: each the high half of
// the product of the field, moved to the top of its word, and a constant.
ROLLIMAR_AVX2_FN inline void Xrgb8888From565x16(__m256i pixels, __m256i& low, __m256i& high) {
  const __m256i fiveBits = _mm256_set1_epi16(33 * 8);
  const __m256i red =
      _mm256_mulhi_epu16(_mm256_and_si256(pixels, _mm256_set1_epi16(static_cast<int16_t>(0xF800))), fiveBits);
  const __m256i green =
      _mm256_mulhi_epu16(_mm256_and_si256(pixels, _mm256_set1_epi16(0x07E0)), _mm256_set1_epi16(65 * 128));
  const __m256i blue = _mm256_mulhi_epu16(_mm256_slli_epi16(pixels, 11), fiveBits);
  const __m256i greenBlue = _mm256_or_si256(_mm256_slli_epi16(green, 8), blue);
  low = _mm256_unpacklo_epi16(greenBlue, red);
  high = _mm256_unpackhi_epi16(greenBlue, red);
}

ROLLIMAR_AVX2_FN void ConvertRow(const uint8_t* in, int32_t width, uint32_t* out) {
  int32_t x = 0;
  for (; x + 2 * kLanes <= width; x += 2 * kLanes) {
    const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 2 * x));
    __m256i low, high;
    Xrgb8888From565x16(_mm256_permute4x64_epi64(words, 0xD8), low, high);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + kLanes), high);
  }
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

// The column map as the AVX2 path reads it (see FrameEnlarger).
struct ColumnBlocks {
  const int32_t* columns;
  const int32_t* firsts;
  const uint64_t* offsets;
  std::size_t count;  // whole blocks of eight screen columns
  std::size_t width;  // screen columns
};

// The enlarged row of `converted`, whole, into `wide`.
ROLLIMAR_AVX2_FN inline void SpreadRow(const uint32_t* converted, const ColumnBlocks& blocks, uint32_t* wide) {
  for (std::size_t b = 0; b < blocks.count; ++b) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(wide + kLanes * b),
                        SpreadBlock(converted, blocks.firsts[b], blocks.offsets[b]));
  }
  for (std::size_t x = kLanes * blocks.count; x < blocks.width; ++x) wide[x] = converted[blocks.columns[x]];
}

// The enlarged row of `converted` stored to `rows` screen rows from `top` on,
// `stride` bytes apart: a group of blocks at a time, held in registers.
ROLLIMAR_AVX2_FN inline void StoreRowsPlain(const uint32_t* converted, const ColumnBlocks& blocks, uint8_t* top,
                                            int32_t rows, std::ptrdiff_t stride) {
  std::size_t b = 0;
  for (; b + kGroup <= blocks.count; b += kGroup) {
    __m256i spread[kGroup];
    for (std::size_t k = 0; k < kGroup; ++k) {
      spread[k] = SpreadBlock(converted, blocks.firsts[b + k], blocks.offsets[b + k]);
    }
    uint8_t* out = top + sizeof(__m256i) * b;
    for (int32_t r = 0; r < rows; ++r, out += stride) {
      for (std::size_t k = 0; k < kGroup; ++k) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + sizeof(__m256i) * k), spread[k]);
      }
    }
  }
  for (; b < blocks.count; ++b) {
    const __m256i spread = SpreadBlock(converted, blocks.firsts[b], blocks.offsets[b]);
    uint8_t* out = top + sizeof(__m256i) * b;
    for (int32_t r = 0; r < rows; ++r, out += stride) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), spread);
  }
  for (std::size_t x = kLanes * blocks.count; x < blocks.width; ++x) {
    const uint32_t pixel = converted[blocks.columns[x]];
    uint8_t* out = top + sizeof pixel * x;
    for (int32_t r = 0; r < rows; ++r, out += stride) std::memcpy(out, &pixel, sizeof pixel);
  }
}

// Stores one enlarged row to a screen row past the cache: plain pixels up
// to the row's first 32-byte boundary, streaming stores from there, plain
// pixels after the last whole vector.
ROLLIMAR_AVX2_FN inline void StreamRow(const uint32_t* wide, std::size_t width, uint8_t* out) {
  std::size_t x = (32 - (reinterpret_cast<uintptr_t>(out) & 31)) / 4 % kLanes;
  if (x > width) x = width;
  std::memcpy(out, wide, x * sizeof(uint32_t));
  for (; x + kLanes <= width; x += kLanes) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + 4 * x),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wide + x)));
  }
  std::memcpy(out + 4 * x, wide + x, (width - x) * sizeof(uint32_t));
}

}  // namespace

ROLLIMAR_AVX2_FN void FrameEnlarger::EnlargeAvx2(const FrameView& frame, const XrgbView& screen) {
  EnlargeAvx2(frame, screen, stores_);
}

ROLLIMAR_AVX2_FN void FrameEnlarger::EnlargeAvx2(const FrameView& frame, const XrgbView& screen, ScreenStores stores) {
  assert(static_cast<std::size_t>(frame.width) + kLanes - 1 == sourceRow_.size() &&
         static_cast<std::size_t>(screen.width) == columns_.size() &&
         static_cast<std::size_t>(screen.height) == rows_.size());
  // Locals, because the vector stores below could alias any member.
  const int32_t* const rows = rows_.data();
  const ColumnBlocks blocks{columns_.data(), blockFirst_.data(), blockOffsets_.data(), blockFirst_.size(),
                            columns_.size()};
  uint32_t* const converted = sourceRow_.data();
  uint32_t* const wide = WideRow();
  const int32_t height = screen.height;
  const std::ptrdiff_t stride = screen.stride;
  const std::size_t rowBytes = blocks.width * sizeof(uint32_t);

  for (int32_t y = 0; y < height;) {
    const int32_t shown = rows[y];
    int32_t end = y + 1;
    while (end < height && rows[end] == shown) ++end;
    const uint8_t* const in = frame.pixels + shown * frame.stride;
    if (frame.format == PixelFormat::pf8bit) {
      ConvertIndexRow(in, frame.width, converted);
    } else {
      ConvertRow(in, frame.width, converted);
    }

    uint8_t* const top = screen.pixels + y * stride;
    const int32_t count = end - y;
    if (stores == ScreenStores::kPlain) {
      StoreRowsPlain(converted, blocks, top, count, stride);
    } else if (stores == ScreenStores::kString && stride == static_cast<std::ptrdiff_t>(rowBytes)) {
      // The first row with plain stores, the others by one string move.
      StoreRowsPlain(converted, blocks, top, 1, stride);
      RepeatFirstRow(top, rowBytes, count);
    } else {
      // The whole enlarged row once, then copied to every screen row.
      SpreadRow(converted, blocks, wide);
      uint8_t* out = top;
      for (int32_t r = 0; r < count; ++r, out += stride) {
        if (stores == ScreenStores::kString) {
          MoveForward(out, reinterpret_cast<const uint8_t*>(wide), rowBytes);
        } else {
          StreamRow(wide, blocks.width, out);
        }
      }
    }
    y = end;
  }
  if (stores == ScreenStores::kStreaming) _mm_sfence();
}

}  // namespace rollimar
