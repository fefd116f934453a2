// The rotozoom pixel loop with AVX2: the texel indices of eight pixels at a
// time are worked out with vector operations, then the texels are fetched
// with plain loads of those indices (AVX2 gathers are slower at this) and
// stored. Gives exactly the pixels of DrawRotozoomPortable.
#include <immintrin.h>

#include <cstring>

#include "fast_paths.h"
#include "rotozoom.h"

#define ROLLIMAR_AVX2_FN __attribute__((target("avx2")))

namespace rollimar {

namespace {

// Coordinates of eight neighbouring pixels of a row, one per lane.
struct Lanes {
  __m256i rowCoord;
  __m256i colCoord;
};

// TexelIndex of each lane.
ROLLIMAR_AVX2_FN inline __m256i TexelIndices(const Lanes& lanes) {
  const __m256i row = _mm256_and_si256(_mm256_srli_epi32(lanes.rowCoord, kRowIndexShift),
                                       _mm256_set1_epi32(static_cast<int32_t>(kRowIndexMask)));
  const __m256i column = _mm256_and_si256(_mm256_srli_epi32(lanes.colCoord, kTexelColumnShift),
                                          _mm256_set1_epi32(static_cast<int32_t>(kColumnIndexMask)));
  return _mm256_or_si256(row, column);
}

ROLLIMAR_AVX2_FN inline void Advance(Lanes& lanes, __m256i rowStep, __m256i colStep) {
  lanes.rowCoord = _mm256_add_epi32(lanes.rowCoord, rowStep);
  lanes.colCoord = _mm256_add_epi32(lanes.colCoord, colStep);
}

template <typename Pixel>
ROLLIMAR_AVX2_FN inline void CopyTexel(const Pixel* texels, uint32_t index, uint8_t* out) {
  const Pixel value = texels[index];
  std::memcpy(out, &value, sizeof value);
}

// Moves the texels of eight indices to the frame. On x86-64 the indices
// leave the vector register two at a time (one 64-bit move carries a pair),
// fewer operations than eight single moves or a trip through memory.
template <typename Pixel>
ROLLIMAR_AVX2_FN inline void CopyTexels(const Pixel* texels, __m256i indices, uint8_t* out) {
  const __m128i low = _mm256_castsi256_si128(indices);
  const __m128i high = _mm256_extracti128_si256(indices, 1);
#if defined(__x86_64__)
  const uint64_t pairs[4] = {
      static_cast<uint64_t>(_mm_cvtsi128_si64(low)), static_cast<uint64_t>(_mm_extract_epi64(low, 1)),
      static_cast<uint64_t>(_mm_cvtsi128_si64(high)), static_cast<uint64_t>(_mm_extract_epi64(high, 1))};
#pragma GCC unroll 4
  for (int pair = 0; pair < 4; ++pair) {
    CopyTexel(texels, static_cast<uint32_t>(pairs[pair]), out + 2 * pair * sizeof(Pixel));
    CopyTexel(texels, static_cast<uint32_t>(pairs[pair] >> 32), out + (2 * pair + 1) * sizeof(Pixel));
  }
#else
  const uint32_t single[8] = {
      static_cast<uint32_t>(_mm_cvtsi128_si32(low)),     static_cast<uint32_t>(_mm_extract_epi32(low, 1)),
      static_cast<uint32_t>(_mm_extract_epi32(low, 2)),  static_cast<uint32_t>(_mm_extract_epi32(low, 3)),
      static_cast<uint32_t>(_mm_cvtsi128_si32(high)),    static_cast<uint32_t>(_mm_extract_epi32(high, 1)),
      static_cast<uint32_t>(_mm_extract_epi32(high, 2)), static_cast<uint32_t>(_mm_extract_epi32(high, 3))};
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) CopyTexel(texels, single[k], out + k * sizeof(Pixel));
#endif
}

template <typename Pixel>
ROLLIMAR_AVX2_FN void DrawPixelsAvx2(const Pixel* texels, const TrigTables& tables, const MotionState& motion,
                                     const FrameView& frame) {
  const FrameWalk walk(tables, motion, frame);
  const FrameSteps steps = walk.Steps();

  // Lane k of a row's first block is k + 1 steps from the row start.
  const __m256i ordinals = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8);
  const __m256i rowOffsets = _mm256_mullo_epi32(ordinals, _mm256_set1_epi32(static_cast<int32_t>(steps.RowDelta)));
  const __m256i colOffsets = _mm256_mullo_epi32(ordinals, _mm256_set1_epi32(static_cast<int32_t>(steps.ColDelta)));
  const __m256i rowBlockStep = _mm256_set1_epi32(static_cast<int32_t>(steps.RowDelta * kBlockPixels));
  const __m256i colBlockStep = _mm256_set1_epi32(static_cast<int32_t>(steps.ColDelta * kBlockPixels));

  const auto rowLanes = [&](int32_t y) ROLLIMAR_AVX2_FN {
    const RowStart start = walk.Row(y);
    return Lanes{_mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(start.RowCoord)), rowOffsets),
                 _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(start.ColCoord)), colOffsets)};
  };

  // Two frame rows side by side, a block of each in turn. Near the axis
  // angles a row's texels lie whole texture rows (1 KiB) apart and share
  // few cache sets, so a row on its own evicts the lines that the next row
  // would use again; drawn in step, the second row finds them still there.
  // The loops cover 2 * (H / 2) rows, always an even count.
  for (int32_t y = 0; y < walk.Rows(); y += 2) {
    Lanes upper = rowLanes(y);
    Lanes lower = rowLanes(y + 1);
    uint8_t* upperOut = frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride;
    uint8_t* lowerOut = upperOut + frame.stride;
    for (int32_t block = 0; block < walk.Blocks(); ++block) {
      const __m256i upperIndices = TexelIndices(upper);
      const __m256i lowerIndices = TexelIndices(lower);
      Advance(upper, rowBlockStep, colBlockStep);
      Advance(lower, rowBlockStep, colBlockStep);
      CopyTexels(texels, upperIndices, upperOut);
      CopyTexels(texels, lowerIndices, lowerOut);
      upperOut += kBlockPixels * sizeof(Pixel);
      lowerOut += kBlockPixels * sizeof(Pixel);
    }
  }
}

}  // namespace

ROLLIMAR_AVX2_FN void DrawRotozoomAvx2(const Texture& texture, const TrigTables& tables, const MotionState& motion,
                                       const FrameView& frame) {
  if (frame.format == PixelFormat::pf8bit) {
    DrawPixelsAvx2(texture.Data8(), tables, motion, frame);
  } else {
    DrawPixelsAvx2(texture.Data16(), tables, motion, frame);
  }
}

}  // namespace rollimar
