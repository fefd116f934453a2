// Fuzz target: the texture build over fuzzed snapshots: sizes from 1 x 1 to
// 8192 x 4320 (also below 512 x 256), strides at or above the row size over a
// buffer of exactly height * stride bytes, 8 or 16 bits, any colour masks.
// Every texel must be written, the result must not depend on what the texture
// held, nearest sampling must pick the pixel the rule names, and averaging
// must equal both the portable pass and a slow reading of the block rules.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include <sanitizer/asan_interface.h>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "pixel_format.h"
#include "texels.h"
#include "texture.h"

namespace rollimar {
namespace {

constexpr std::size_t kTexels = static_cast<std::size_t>(kTextureWidth) * kTextureHeight;
constexpr std::size_t kHalf = kTexels;  // bytes of the 8-bit view's lower half

struct Snapshot {
  std::unique_ptr<uint8_t[]> bytes;
  SnapshotView view;

  std::size_t PixelSize() const { return static_cast<std::size_t>(BytesPerPixel(view.format)); }
  const uint8_t* At(int64_t y, int64_t x) const {
    return view.pixels + y * view.stride + x * static_cast<int64_t>(PixelSize());
  }
  uint16_t Pixel16(int64_t y, int64_t x) const {
    uint16_t value;
    std::memcpy(&value, At(y, x), sizeof value);
    return value;
  }
};

// Sizes in classes, so that small and boundary cases are not drowned by the
// slow huge ones: one input in eight may be anything up to 8192 x 4320.
void PickSize(fuzz::FuzzInput& input, int32_t& width, int32_t& height) {
  const uint8_t sizeClass = input.Byte() % 8;
  const uint16_t w = input.U16();
  const uint16_t h = input.U16();
  if (sizeClass < 2) {  // tiny
    width = 1 + w % 64;
    height = 1 + h % 64;
  } else if (sizeClass < 4) {  // around the texture size
    width = 500 + w % 25;
    height = 244 + h % 25;
  } else if (sizeClass < 7) {  // screens up to 1100 x 700
    width = 1 + w % 1100;
    height = 1 + h % 700;
  } else {
    width = 1 + w % 8192;
    height = 1 + h % 4320;
  }
}

Snapshot MakeSnapshot(fuzz::FuzzInput& input, PixelFormat format) {
  Snapshot snapshot;
  SnapshotView& view = snapshot.view;
  view.format = format;
  PickSize(input, view.width, view.height);
  const std::size_t rowBytes = static_cast<std::size_t>(view.width) * snapshot.PixelSize();
  const uint8_t extra = input.Byte();
  const std::size_t stride = rowBytes + (extra < 128 ? 0 : extra - 128);
  view.stride = static_cast<std::ptrdiff_t>(stride);
  view.redMask = input.U16();
  view.greenMask = input.U16();
  view.blueMask = input.U16();

  const std::size_t size = stride * static_cast<std::size_t>(view.height);
  snapshot.bytes.reset(new uint8_t[size]);
  // Pixels (two at 8 bits) in 16-bit words: random, one value, or one of two
  // values at random, so that block means fall on and just below whole numbers.
  const uint8_t content = input.Byte() % 3;
  const uint16_t a = input.U16();
  const uint16_t b = input.U16();
  fuzz::Xorshift32 random(input.U32());
  for (std::size_t i = 0; i < size; i += 2) {
    const uint32_t r = random.Next();
    const uint16_t word = content == 0 ? static_cast<uint16_t>(r) : content == 1 ? a : ((r & 1) ? a : b);
    std::memcpy(&snapshot.bytes[i], &word, std::min<std::size_t>(2, size - i));
  }
  view.pixels = snapshot.bytes.get();
  return snapshot;
}

void Prefill(Texture& texture, uint16_t pattern) {
  for (std::size_t i = 0; i < kTexels; ++i) texture.words[i] = static_cast<uint16_t>(pattern + i * 0x9E37u);
}

// The pixel that nearest sampling takes for texel (r, c).
int64_t NearestRow(const SnapshotView& view, int64_t r) { return r * view.height / kTextureHeight; }
int64_t NearestColumn(const SnapshotView& view, int64_t c) { return c * view.width / kTextureWidth; }

void CheckNearest16(const Snapshot& snapshot, const Texture& texture) {
  for (int32_t r = 0; r < kTextureHeight; ++r) {
    for (int32_t c = 0; c < kTextureWidth; ++c) {
      const uint16_t expected = snapshot.Pixel16(NearestRow(snapshot.view, r), NearestColumn(snapshot.view, c));
      FUZZ_CHECK(Texel16(texture, r, c) == expected, "%dx%d: 16-bit texel (%d, %d) is %04X, expected %04X",
                 snapshot.view.width, snapshot.view.height, r, c, Texel16(texture, r, c), expected);
    }
  }
}

void CheckNearest8(const Snapshot& snapshot, const Texture& texture, const Texture& before) {
  for (int32_t r = 0; r < kTextureHeight; ++r) {
    for (int32_t c = 0; c < kTextureWidth; ++c) {
      const uint8_t expected = *snapshot.At(NearestRow(snapshot.view, r), NearestColumn(snapshot.view, c));
      FUZZ_CHECK(Texel8(texture, r, c) == expected, "%dx%d: 8-bit texel (%d, %d) is %02X, expected %02X",
                 snapshot.view.width, snapshot.view.height, r, c, Texel8(texture, r, c), expected);
    }
  }
  FUZZ_CHECK(std::memcmp(texture.Data8() + kHalf, before.Data8() + kHalf, kHalf) == 0,
             "the 8-bit build wrote into the upper half of the texture");
}

// The averaging rules read literally: each texel's block, its three sums,
// the truncated means masked and added as 16-bit values. A block without
// pixels takes the pixel nearest sampling would.
void CheckAveraging(const Snapshot& snapshot, const Texture& texture) {
  const SnapshotView& view = snapshot.view;
  const uint32_t w = static_cast<uint32_t>(view.width);
  const uint32_t h = static_cast<uint32_t>(view.height);
  const uint16_t masks[3] = {view.redMask, view.greenMask, view.blueMask};
  for (uint32_t r = 0; r < 256; ++r) {
    const int32_t y0 = static_cast<int32_t>((h * r) >> 8);
    const int32_t y1 = static_cast<int32_t>((h * (r + 1)) >> 8) - 1;
    for (uint32_t c = 0; c < 512; ++c) {
      const int32_t x0 = static_cast<int32_t>((w * c) >> 9);
      const int32_t x1 = static_cast<int32_t>((w * (c + 1)) >> 9) - 1;
      uint16_t expected;
      if (y1 < y0 || x1 < x0) {
        expected = snapshot.Pixel16(NearestRow(view, r), NearestColumn(view, c));
      } else {
        int32_t sums[3] = {0, 0, 0};
        for (int32_t y = y0; y <= y1; ++y) {
          for (int32_t x = x0; x <= x1; ++x) {
            const uint16_t p = snapshot.Pixel16(y, x);
            for (int k = 0; k < 3; ++k) sums[k] += static_cast<uint16_t>(p & masks[k]);
          }
        }
        const int32_t n = (x1 - x0 + 1) * (y1 - y0 + 1);
        uint16_t sum = 0;
        for (int k = 0; k < 3; ++k) sum = static_cast<uint16_t>(sum + ((sums[k] / n) & masks[k]));
        expected = sum;
      }
      FUZZ_CHECK(Texel16(texture, static_cast<int32_t>(r), static_cast<int32_t>(c)) == expected,
                 "%dx%d masks %04X %04X %04X: averaged texel (%u, %u) is %04X, expected %04X", view.width, view.height,
                 masks[0], masks[1], masks[2], r, c, Texel16(texture, static_cast<int32_t>(r), static_cast<int32_t>(c)),
                 expected);
    }
  }
}

TexturePath ReferencePath(bool resample, PixelFormat format, bool previewing) {
  if (format == PixelFormat::pf8bit) return TexturePath::Nearest8;
  return resample && !previewing ? TexturePath::Averaging : TexturePath::Nearest16;
}

void Run(fuzz::FuzzInput& input) {
  const uint8_t flags = input.Byte();
  const bool resample = flags & 1;
  const bool previewing = flags & 2;
  const PixelFormat format = (flags & 4) ? PixelFormat::pf8bit : PixelFormat::pf16bit;
  const TexturePath path = ChooseTexturePath(resample, format, previewing);
  FUZZ_CHECK(path == ReferencePath(resample, format, previewing), "ChooseTexturePath(%d, %d, %d) gave %d", resample,
             static_cast<int>(format), previewing, static_cast<int>(path));

  const Snapshot snapshot = MakeSnapshot(input, format);
  const uint16_t pattern = input.U16();

  auto first = std::make_unique<Texture>();
  auto second = std::make_unique<Texture>();
  auto before = std::make_unique<Texture>();
  Prefill(*first, pattern);
  Prefill(*before, pattern);
  Prefill(*second, static_cast<uint16_t>(~pattern));
  // The 8-bit build may not touch the upper half: poisoned, a write there is
  // an AddressSanitizer report.
  const std::size_t guarded = path == TexturePath::Nearest8 ? kHalf : 0;
  ASAN_POISON_MEMORY_REGION(first->Data8() + kHalf, guarded);
  BuildTexture(snapshot.view, path, *first);
  ASAN_UNPOISON_MEMORY_REGION(first->Data8() + kHalf, guarded);
  BuildTexture(snapshot.view, path, *second);

  switch (path) {
    case TexturePath::Nearest8:
      CheckNearest8(snapshot, *first, *before);
      FUZZ_CHECK(std::memcmp(first->Data8(), second->Data8(), kHalf) == 0, "the 8-bit texture depends on what it held");
      return;
    case TexturePath::Nearest16: CheckNearest16(snapshot, *first); break;
    case TexturePath::Averaging: {
      auto portable = std::make_unique<Texture>();
      Prefill(*portable, static_cast<uint16_t>(pattern ^ 0x5A5Au));
      AverageTexturePortable(snapshot.view, *portable);
      FUZZ_CHECK(first->words == portable->words, "%dx%d: BuildTexture's averaging differs from the portable pass",
                 snapshot.view.width, snapshot.view.height);
      CheckAveraging(snapshot, *portable);
      break;
    }
  }
  FUZZ_CHECK(first->words == second->words, "the 16-bit texture depends on what it held");
}

}  // namespace
}  // namespace rollimar

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  rollimar::fuzz::FuzzInput input(data, size);
  rollimar::Run(input);
  return 0;
}
