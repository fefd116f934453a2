// Block averaging of a 16-bit snapshot with AVX2. Gives exactly the texels of
// AverageTexturePortable: the same integer sums, and a division whose
// truncated quotient provably equals the integer one (see DivideExact).
#include <immintrin.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "fast_paths.h"
#include "texture.h"

#define ROLLIMAR_AVX2_FN __attribute__((target("avx2")))

namespace rollimar {

namespace {

constexpr int32_t kLanes = 8;
constexpr int kChannels = 3;
// A narrow sum pairs red in the low 16 bits of a lane with blue in the high.
constexpr int kPairShift = 16;
constexpr uint32_t kLowHalf = 0xFFFF;
// _MM_SHUFFLE(3, 1, 2, 0): swaps the middle two 64-bit quarters, which puts
// the low 128-bit halves of two packed or permuted vectors side by side.
constexpr int kSwapMiddleQuarters = 0xD8;

// How the texel columns sit on the snapshot columns, worked out once: the
// width of every block, and for every run of eight snapshot columns the
// blocks that end in it.
struct ColumnLayout {
  explicit ColumnLayout(int32_t width) : windows(width / kLanes) {
    int32_t start[kTextureWidth + 1];
    for (int32_t c = 0; c <= kTextureWidth; ++c) start[c] = BlockStart(width, c, kTextureColumnShift);
    for (int32_t c = 0; c < kTextureWidth; ++c) {
      widths[c] = start[c + 1] - start[c];
      lastColumn[c] = start[c + 1] - 1;
    }
    // A window's lane k picks the running sum at the last column of the k-th
    // block ending in it; `first` is the index of that first block, and of
    // the next block to end when none ends in the window.
    int32_t c = 0;
    for (std::size_t w = 0; w < windows.size(); ++w) {
      const int32_t x0 = static_cast<int32_t>(w) * kLanes;
      windows[w].first = c;
      for (int32_t lane = 0; lane < kLanes; ++lane) {
        windows[w].pick[lane] = c < kTextureWidth && lastColumn[c] < x0 + kLanes ? lastColumn[c++] - x0 : 0;
      }
    }
  }

  struct Window {
    int32_t pick[kLanes];
    int32_t first;
  };
  std::vector<Window> windows;
  int32_t widths[kTextureWidth];
  int32_t lastColumn[kTextureWidth];
};

// Byte shifts by one and by two 32-bit lanes within each 128-bit half.
constexpr int kOneLaneBytes = 4;
constexpr int kTwoLanesBytes = 8;
// _MM_SHUFFLE(3, 3, 3, 3): the last lane of each half into all its lanes.
constexpr int kBroadcastLastLane = 0xFF;
// The first operand's low half into the high half, the low half zeroed.
constexpr int kLowHalfUpZeroBelow = 0x08;

// Running sum of the eight lanes (lane k gets lanes 0..k) plus carry.
ROLLIMAR_AVX2_FN inline __m256i PrefixSum(__m256i v, __m256i carry) {
  v = _mm256_add_epi32(v, _mm256_slli_si256(v, kOneLaneBytes));
  v = _mm256_add_epi32(v, _mm256_slli_si256(v, kTwoLanesBytes));
  // The low half's total goes into every lane of the high half.
  const __m256i lowTotal = _mm256_shuffle_epi32(v, kBroadcastLastLane);
  v = _mm256_add_epi32(v, _mm256_permute2x128_si256(lowTotal, lowTotal, kLowHalfUpZeroBelow));
  return _mm256_add_epi32(v, carry);
}

// Sum / count truncated, for 0 <= sum < 2^23 and 1 <= count <= 128. Both are
// exact floats, and the quotient rounded to the nearest float q satisfies
// floor(sum / count) <= q < floor(sum / count) + 1: q cannot fall below the
// representable integer floor(sum / count), and reaching the next integer
// k + 1 would need sum / count within half a float spacing of it, at most
// (k + 1) * 2^-24, while a fraction is at least 1 / count away from it and
// count * (k + 1) <= sum + count < 2^24. Truncating q gives the integer
// quotient. (Multiplying by a rounded reciprocal instead would not.)
ROLLIMAR_AVX2_FN inline __m256i DivideExact(__m256i sums, __m256 counts) {
  return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(sums), counts));
}

// The three channels as the sums see them: each masked value is shifted
// down by its mask's trailing zero bits. The low bits dropped are always 0,
// so the sums shifted back up are exactly the sums of the masked values, and
// narrow channels fit 16-bit lanes.
struct Channels {
  explicit Channels(const SnapshotView& snapshot) : masks{snapshot.redMask, snapshot.greenMask, snapshot.blueMask} {
    for (int ch = 0; ch < kChannels; ++ch) {
      shifts[ch] = masks[ch] == 0 ? 0 : __builtin_ctz(masks[ch]);
      widest = std::max(widest, static_cast<uint32_t>(masks[ch] >> shifts[ch]));
    }
  }
  uint16_t masks[kChannels];
  int shifts[kChannels];
  uint32_t widest = 0;  // the largest shifted channel value
};

// Per sum, the running sum along the snapshot row of the column sums of one
// texel row's block rows, taken at the last column of every block:
// ends[k][1 + c] for block c, with ends[k][0] = 0. The slack after the 512
// entries takes the unused lanes of the last window's store. Wide sums are
// the three channels; narrow ones are red and blue in one 32-bit lane (red
// in the low half, blue in the high half) and green.
struct BlockEnds {
  uint32_t ends[kChannels][1 + kTextureWidth + kLanes];
};

constexpr int kNarrowSums = 2;

struct ChannelVectors {
  __m256i masks32[kChannels];
  __m256i masks16[kChannels];
  __m128i shifts[kChannels];
};

ROLLIMAR_AVX2_FN void FillChannelVectors(const Channels& channels, ChannelVectors& vectors) {
  for (int ch = 0; ch < kChannels; ++ch) {
    vectors.masks32[ch] = _mm256_set1_epi32(channels.masks[ch]);
    vectors.masks16[ch] = _mm256_set1_epi16(static_cast<int16_t>(channels.masks[ch]));
    vectors.shifts[ch] = _mm_cvtsi32_si128(channels.shifts[ch]);
  }
}

// Turns the column sums of one window into running sums, keeps those at the
// window's block ends, and carries the total on.
template <int Sums>
ROLLIMAR_AVX2_FN inline void FinishWindow(const ColumnLayout::Window& window, const __m256i (&sums)[Sums],
                                          __m256i (&carry)[kChannels], BlockEnds& out) {
  const __m256i pick = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window.pick));
  const __m256i lastLane = _mm256_set1_epi32(kLanes - 1);
  for (int k = 0; k < Sums; ++k) {
    const __m256i running = PrefixSum(sums[k], carry[k]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(&out.ends[k][1 + window.first]),
                        _mm256_permutevar8x32_epi32(running, pick));
    carry[k] = _mm256_permutevar8x32_epi32(running, lastLane);
  }
}

// Column sums of eight columns in 32-bit lanes.
ROLLIMAR_AVX2_FN inline void SumWide(const uint8_t* at, std::ptrdiff_t stride, int32_t rows,
                                     const ChannelVectors& vectors, __m256i (&sums)[kChannels]) {
  for (int ch = 0; ch < kChannels; ++ch) sums[ch] = _mm256_setzero_si256();
  for (int32_t y = 0; y < rows; ++y, at += stride) {
    const __m256i pixels = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    for (int ch = 0; ch < kChannels; ++ch) {
      const __m256i masked = _mm256_and_si256(pixels, vectors.masks32[ch]);
      sums[ch] = _mm256_add_epi32(sums[ch], _mm256_srl_epi32(masked, vectors.shifts[ch]));
    }
  }
}

// Column sums of sixteen columns in 16-bit lanes, then as 32-bit lanes of
// columns 0..7 (first) and 8..15 (second): red and blue paired, and green.
ROLLIMAR_AVX2_FN inline void SumNarrow(const uint8_t* at, std::ptrdiff_t stride, int32_t rows,
                                       const ChannelVectors& vectors, __m256i (&first)[kNarrowSums],
                                       __m256i (&second)[kNarrowSums]) {
  __m256i sums[kChannels];
  for (int ch = 0; ch < kChannels; ++ch) sums[ch] = _mm256_setzero_si256();
  for (int32_t y = 0; y < rows; ++y, at += stride) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    for (int ch = 0; ch < kChannels; ++ch) {
      const __m256i masked = _mm256_and_si256(pixels, vectors.masks16[ch]);
      sums[ch] = _mm256_add_epi16(sums[ch], _mm256_srl_epi16(masked, vectors.shifts[ch]));
    }
  }
  // Columns 0..3 and 8..11 to the low half, 4..7 and 12..15 to the high
  // half, so that interleaving the low (high) words gives columns 0..7
  // (8..15).
  const __m256i red = _mm256_permute4x64_epi64(sums[0], kSwapMiddleQuarters);
  const __m256i blue = _mm256_permute4x64_epi64(sums[2], kSwapMiddleQuarters);
  first[0] = _mm256_unpacklo_epi16(red, blue);
  second[0] = _mm256_unpackhi_epi16(red, blue);
  first[1] = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(sums[1]));
  second[1] = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(sums[1], 1));
}

ROLLIMAR_AVX2_FN void SumBlockEnds(const SnapshotView& snapshot, const ColumnLayout& layout, const Channels& channels,
                                   const ChannelVectors& vectors, bool narrow, int32_t rowStart, int32_t rowEnd,
                                   BlockEnds& out) {
  const uint8_t* first = snapshot.pixels + static_cast<std::ptrdiff_t>(rowStart) * snapshot.stride;
  const int32_t rows = rowEnd - rowStart;
  const std::size_t windows = layout.windows.size();

  __m256i carry[kChannels];
  for (int ch = 0; ch < kChannels; ++ch) carry[ch] = _mm256_setzero_si256();
  std::size_t w = 0;
  if (narrow) {
    for (; w + 2 <= windows; w += 2) {
      __m256i low[kNarrowSums], high[kNarrowSums];
      SumNarrow(first + 2 * kLanes * static_cast<std::ptrdiff_t>(w), snapshot.stride, rows, vectors, low, high);
      FinishWindow(layout.windows[w], low, carry, out);
      FinishWindow(layout.windows[w + 1], high, carry, out);
    }
  }
  for (; w < windows; ++w) {
    __m256i sums[kChannels];
    SumWide(first + 2 * kLanes * static_cast<std::ptrdiff_t>(w), snapshot.stride, rows, vectors, sums);
    if (narrow) {
      const __m256i paired[kNarrowSums] = {_mm256_add_epi32(sums[0], _mm256_slli_epi32(sums[2], kPairShift)), sums[1]};
      FinishWindow(layout.windows[w], paired, carry, out);
    } else {
      FinishWindow(layout.windows[w], sums, carry, out);
    }
  }

  // The columns after the last whole window, one at a time.
  uint32_t running[kChannels];
  for (int k = 0; k < kChannels; ++k) running[k] = static_cast<uint32_t>(_mm256_cvtsi256_si32(carry[k]));
  const int32_t tail = kLanes * static_cast<int32_t>(windows);
  int32_t c = windows == 0 ? 0 : layout.windows.back().first;
  while (c < kTextureWidth && layout.lastColumn[c] < tail) ++c;
  for (int32_t x = tail; x < snapshot.width; ++x) {
    const uint8_t* at = first + 2 * static_cast<std::ptrdiff_t>(x);
    for (int32_t y = 0; y < rows; ++y, at += snapshot.stride) {
      uint16_t pixel;
      std::memcpy(&pixel, at, sizeof pixel);
      uint32_t values[kChannels];
      for (int ch = 0; ch < kChannels; ++ch) {
        values[ch] = static_cast<uint32_t>(pixel & channels.masks[ch]) >> channels.shifts[ch];
      }
      if (narrow) {
        running[0] += values[0] + (values[2] << kPairShift);
        running[1] += values[1];
      } else {
        for (int ch = 0; ch < kChannels; ++ch) running[ch] += values[ch];
      }
    }
    for (; c < kTextureWidth && layout.lastColumn[c] == x; ++c) {
      for (int k = 0; k < kChannels; ++k) out.ends[k][1 + c] = running[k];
    }
  }
}

// A block's sum of sums k: the difference of the running sums at its end and
// at the end of the block before it.
ROLLIMAR_AVX2_FN inline __m256i BlockSums(const BlockEnds& blocks, int k, int32_t c) {
  const __m256i through = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&blocks.ends[k][1 + c]));
  const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&blocks.ends[k][c]));
  return _mm256_sub_epi32(through, before);
}

ROLLIMAR_AVX2_FN void AverageAvx2(const SnapshotView& snapshot, const ColumnLayout& layout, int32_t largestBlock,
                                  Texture& texture) {
  const Channels channels(snapshot);
  ChannelVectors vectors;
  FillChannelVectors(channels, vectors);
  // Narrow sums need every column sum, and every block sum of red and blue,
  // below 65536 (in shifted units); the block bound covers both.
  const bool narrow = channels.widest * static_cast<uint32_t>(largestBlock) <= kLowHalf;
  const __m256i lowWord = _mm256_set1_epi32(kLowHalf);
  BlockEnds blocks;
  for (int k = 0; k < kChannels; ++k) blocks.ends[k][0] = 0;
  uint16_t* texels = texture.Data16();

  for (int32_t r = 0; r < kTextureHeight; ++r) {
    const int32_t rowStart = BlockStart(snapshot.height, r, kTextureRowShift);
    const int32_t rowEnd = BlockStart(snapshot.height, r + 1, kTextureRowShift);
    SumBlockEnds(snapshot, layout, channels, vectors, narrow, rowStart, rowEnd, blocks);

    const __m256i rows = _mm256_set1_epi32(rowEnd - rowStart);
    uint16_t* out = texels + r * kTextureWidth;
    for (int32_t c = 0; c < kTextureWidth; c += 2 * kLanes) {
      __m256i halves[2];
      for (int half = 0; half < 2; ++half) {
        const int32_t at = c + half * kLanes;
        const __m256i widths = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&layout.widths[at]));
        const __m256 counts = _mm256_cvtepi32_ps(_mm256_mullo_epi32(widths, rows));
        __m256i sums[kChannels];
        if (narrow) {
          const __m256i paired = BlockSums(blocks, 0, at);
          sums[0] = _mm256_and_si256(paired, lowWord);
          sums[1] = BlockSums(blocks, 1, at);
          sums[2] = _mm256_srli_epi32(paired, kPairShift);
        } else {
          for (int ch = 0; ch < kChannels; ++ch) sums[ch] = BlockSums(blocks, ch, at);
        }
        __m256i texel = _mm256_setzero_si256();
        for (int ch = 0; ch < kChannels; ++ch) {
          const __m256i sum = _mm256_sll_epi32(sums[ch], vectors.shifts[ch]);
          texel = _mm256_add_epi32(texel, _mm256_and_si256(DivideExact(sum, counts), vectors.masks32[ch]));
        }
        // The channel means are added modulo 65536.
        halves[half] = _mm256_and_si256(texel, lowWord);
      }
      const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(halves[0], halves[1]), kSwapMiddleQuarters);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c), packed);
    }
  }
}

}  // namespace

void AverageTextureAvx2(const SnapshotView& snapshot, Texture& texture) {
  assert(SuitsAvx2Averaging(snapshot));
  AverageAvx2(snapshot, ColumnLayout(snapshot.width), LargestAveragingBlock(snapshot), texture);
}

}  // namespace rollimar
