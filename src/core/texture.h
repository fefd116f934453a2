// The 512 x 256 texture every frame is drawn from, and its build from the
// desktop snapshot: averaging of pixel blocks, or nearest sampling at 8 or
// 16 bits per texel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pixel_format.h"

namespace rollimar {

inline constexpr int32_t kTextureColumnShift = 9;
inline constexpr int32_t kTextureRowShift = 8;
inline constexpr int32_t kTextureWidth = 1 << kTextureColumnShift;  // 512
inline constexpr int32_t kTextureHeight = 1 << kTextureRowShift;    // 256

// First snapshot row (or column) of texel row (or column) i, where `size`
// snapshot pixels are split over 1 << shift texels: size * i >> shift, the
// fraction dropped, with a 64-bit product so that it holds for every size.
constexpr int32_t BlockStart(int32_t size, int32_t i, int32_t shift) {
  return static_cast<int32_t>((static_cast<uint64_t>(size) * static_cast<uint32_t>(i)) >> shift);
}

// 262,144 bytes. The 16-bit view has texel (r, c) at word r * 512 + c; the
// 8-bit view has it at byte r * 512 + c and uses only the lower half.
struct Texture {
  alignas(32) std::array<uint16_t, kTextureWidth * kTextureHeight> words{};

  uint16_t* Data16() { return words.data(); }
  const uint16_t* Data16() const { return words.data(); }
  uint8_t* Data8() { return reinterpret_cast<uint8_t*>(words.data()); }
  const uint8_t* Data8() const { return reinterpret_cast<const uint8_t*>(words.data()); }
};
static_assert(sizeof(Texture) == 262144);

enum class TexturePath { Averaging, Nearest16, Nearest8 };

// Averaging needs Resample, a 16-bit snapshot and no preview; otherwise the
// snapshot's format picks the nearest-sampling path.
TexturePath ChooseTexturePath(bool resample, PixelFormat snapshotFormat, bool previewing);

// Fills every texel of the texture by the given path. The snapshot must be
// at least 1 x 1 and in the format the path expects.
void BuildTexture(const SnapshotView& snapshot, TexturePath path, Texture& texture);

// The single paths; BuildTexture picks the fastest implementation of each.
void AverageTexture(const SnapshotView& snapshot, Texture& texture);
void SampleTexture16(const SnapshotView& snapshot, Texture& texture);
void SampleTexture8(const SnapshotView& snapshot, Texture& texture);

// The portable averaging pass, kept as the reference the fast one must match.
void AverageTexturePortable(const SnapshotView& snapshot, Texture& texture);

}  // namespace rollimar
