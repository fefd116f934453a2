// Builds the 512 x 256 texture from the desktop snapshot: the path choice,
// the block averaging of 16-bit snapshots and nearest sampling at 8 and 16
// bits per texel.
#include "texture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cpu_features.h"
#include "fast_paths.h"

namespace rollimar {

namespace {

uint16_t Load16(const uint8_t* at) {
  uint16_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

const uint8_t* SnapshotRow(const SnapshotView& snapshot, int32_t y) {
  return snapshot.pixels + static_cast<std::ptrdiff_t>(y) * snapshot.stride;
}

// Nearest sampling of one texel row: the snapshot row is picked once, then
// an additive accumulator steps the source pointer W / 512 pixels per texel.
// After the last texel the pointer may stand one pixel past the row; it is
// not read there.
template <typename Texel>
void SampleNearest(const SnapshotView& snapshot, Texel* texels) {
  const uint32_t width = static_cast<uint32_t>(snapshot.width);
  for (int32_t r = 0; r < kTextureHeight; ++r) {
    const uint8_t* source = SnapshotRow(snapshot, BlockStart(snapshot.height, r, kTextureRowShift));
    Texel* out = texels + r * kTextureWidth;
    uint32_t accumulator = 0;
    for (int32_t c = 0; c < kTextureWidth; ++c) {
      if constexpr (sizeof(Texel) == 1) {
        out[c] = *source;
      } else {
        out[c] = Load16(source);
      }
      accumulator += width;
      while (accumulator >= static_cast<uint32_t>(kTextureWidth)) {
        source += sizeof(Texel);
        accumulator -= kTextureWidth;
      }
    }
  }
}

}  // namespace

TexturePath ChooseTexturePath(bool resample, PixelFormat snapshotFormat, bool previewing) {
  if (resample && snapshotFormat == PixelFormat::pf16bit && !previewing) {
    return TexturePath::Averaging;
  }
  return snapshotFormat == PixelFormat::pf8bit ? TexturePath::Nearest8 : TexturePath::Nearest16;
}

void BuildTexture(const SnapshotView& snapshot, TexturePath path, Texture& texture) {
  switch (path) {
    case TexturePath::Averaging: AverageTexture(snapshot, texture); return;
    case TexturePath::Nearest16: SampleTexture16(snapshot, texture); return;
    case TexturePath::Nearest8: SampleTexture8(snapshot, texture); return;
  }
}

int32_t LargestAveragingBlock(const SnapshotView& snapshot) {
  int32_t widest = 0;
  for (int32_t c = 0; c < kTextureWidth; ++c) {
    widest = std::max(widest, BlockStart(snapshot.width, c + 1, kTextureColumnShift) -
                                  BlockStart(snapshot.width, c, kTextureColumnShift));
  }
  int32_t tallest = 0;
  for (int32_t r = 0; r < kTextureHeight; ++r) {
    tallest = std::max(tallest, BlockStart(snapshot.height, r + 1, kTextureRowShift) -
                                    BlockStart(snapshot.height, r, kTextureRowShift));
  }
  return static_cast<int32_t>(std::min<int64_t>(int64_t{widest} * tallest, INT32_MAX));
}

bool SuitsAvx2Averaging(const SnapshotView& snapshot) {
  return snapshot.width >= kTextureWidth && snapshot.height >= kTextureHeight &&
         LargestAveragingBlock(snapshot) <= kAvx2MaxAveragingBlock;
}

void AverageTexture(const SnapshotView& snapshot, Texture& texture) {
#if ROLLIMAR_HAVE_AVX2
  if (UseAvx2() && SuitsAvx2Averaging(snapshot)) {
    AverageTextureAvx2(snapshot, texture);
    return;
  }
#endif
  AverageTexturePortable(snapshot, texture);
}

void SampleTexture16(const SnapshotView& snapshot, Texture& texture) { SampleNearest(snapshot, texture.Data16()); }

// Writes bytes 0 to 131,071 only: the 8-bit view uses the lower half.
void SampleTexture8(const SnapshotView& snapshot, Texture& texture) { SampleNearest(snapshot, texture.Data8()); }

// Texel (r, c) is the per-channel mean, fraction dropped, of the snapshot
// block rows H*r/256 .. H*(r+1)/256 - 1 and columns W*c/512 .. W*(c+1)/512 - 1.
// The blocks of one texel row are summed together, snapshot row by snapshot
// row, so the snapshot is read once and in memory order.
//
// The accumulators are 32-bit unsigned: a block holds ceil(W/512) * ceil(H/256)
// pixels at most (72 on a 3840 x 2160 screen), far below the 32,768 pixels
// from which a sum of 16-bit channel values could reach 2^31, so the unsigned
// division gives what a signed one would.
//
// A snapshot narrower than 512 or shorter than 256 pixels leaves some blocks
// empty. Every texel is still written: an empty block takes the pixel that
// nearest sampling would, (H*r/256, W*c/512), unchanged.
void AverageTexturePortable(const SnapshotView& snapshot, Texture& texture) {
  const uint16_t masks[3] = {snapshot.redMask, snapshot.greenMask, snapshot.blueMask};

  int32_t columnStart[kTextureWidth + 1];
  for (int32_t c = 0; c <= kTextureWidth; ++c) {
    columnStart[c] = BlockStart(snapshot.width, c, kTextureColumnShift);
  }

  uint32_t sums[3][kTextureWidth];
  uint16_t* texels = texture.Data16();
  for (int32_t r = 0; r < kTextureHeight; ++r) {
    const int32_t rowStart = BlockStart(snapshot.height, r, kTextureRowShift);
    const int32_t rowEnd = BlockStart(snapshot.height, r + 1, kTextureRowShift);

    std::memset(sums, 0, sizeof sums);
    for (int32_t y = rowStart; y < rowEnd; ++y) {
      const uint8_t* source = SnapshotRow(snapshot, y);
      for (int32_t c = 0; c < kTextureWidth; ++c) {
        uint32_t red = 0, green = 0, blue = 0;
        for (int32_t x = columnStart[c]; x < columnStart[c + 1]; ++x) {
          const uint16_t pixel = Load16(source + 2 * static_cast<std::ptrdiff_t>(x));
          red += pixel & masks[0];
          green += pixel & masks[1];
          blue += pixel & masks[2];
        }
        sums[0][c] += red;
        sums[1][c] += green;
        sums[2][c] += blue;
      }
    }

    uint16_t* out = texels + r * kTextureWidth;
    const uint32_t rows = static_cast<uint32_t>(rowEnd - rowStart);
    for (int32_t c = 0; c < kTextureWidth; ++c) {
      const uint32_t count = static_cast<uint32_t>(columnStart[c + 1] - columnStart[c]) * rows;
      if (count == 0) {
        out[c] = Load16(SnapshotRow(snapshot, rowStart) + 2 * static_cast<std::ptrdiff_t>(columnStart[c]));
        continue;
      }
      uint16_t texel = 0;
      for (int channel = 0; channel < 3; ++channel) {
        texel = static_cast<uint16_t>(texel + ((sums[channel][c] / count) & masks[channel]));
      }
      out[c] = texel;
    }
  }
}

#if !ROLLIMAR_HAVE_AVX2
// A build without AVX2 code: UseAvx2() never holds, and the AVX2 entry point
// is the portable path.
void AverageTextureAvx2(const SnapshotView& snapshot, Texture& texture) { AverageTexturePortable(snapshot, texture); }
#endif

}  // namespace rollimar
