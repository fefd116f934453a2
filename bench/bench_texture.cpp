// The texture builds at common screen sizes: averaging (the dispatching
// AverageTexture, the portable pass, the straightforward loops) and nearest
// sampling at 16 and 8 bits, next to one plain pass summing the snapshot.
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "reference_average.h"
#include "texture.h"

namespace rollimar::bench {

namespace {

// A desktop-like snapshot: noise, so no block is uniform.
struct Snapshot {
  Snapshot(int32_t width, int32_t height, PixelFormat format) {
    const int32_t pixelSize = BytesPerPixel(format);
    bytes.resize(static_cast<std::size_t>(width) * height * pixelSize);
    // The seed depends on the size alone, so each run of the program measures the same noise:
    // 800x600 seeds with 6200.
    std::mt19937 random(static_cast<uint32_t>(width * 7 + height));
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    // The view points into this object's own bytes, so it is set after the resize, and a copied
    // Snapshot would still view the original's pixels.
    view.pixels = bytes.data();
    view.stride = width * pixelSize;
    view.width = width;
    view.height = height;
    view.format = format;
  }
  std::vector<uint8_t> bytes;
  SnapshotView view;
};

// Snapshots are made on first use and kept, one per size and format.
const SnapshotView& SnapshotOf(int32_t width, int32_t height, PixelFormat format) {
  static std::map<std::tuple<int32_t, int32_t, PixelFormat>, std::unique_ptr<Snapshot>> made;
  // Looking up a missing key inserts a null pointer, which the next line fills. The returned view
  // lives in the heap object, so later insertions leave it valid.
  auto& slot = made[{width, height, format}];
  if (!slot) slot = std::make_unique<Snapshot>(width, height, format);
  return slot->view;
}

// Nearest sampling the plain way: two divisions per texel.
template <typename Texel>
void SampleStraightforward(const SnapshotView& snapshot, Texel* texels) {
  for (int32_t r = 0; r < kTextureHeight; ++r) {
    // The stride is in bytes, so the row is found on a byte pointer before it is read as texels.
    // At height 600, texel row 128 takes snapshot row 128 * 600 / 256 = 300.
    const uint8_t* row = snapshot.pixels + static_cast<std::ptrdiff_t>(r * snapshot.height / 256) * snapshot.stride;
    for (int32_t c = 0; c < kTextureWidth; ++c) {
      const auto* pixels = reinterpret_cast<const Texel*>(row);
      // At width 1920, texel column 100 takes pixel 192000 / 512 = 375.
      texels[r * kTextureWidth + c] = pixels[c * snapshot.width / 512];
    }
  }
}

uint64_t SumSnapshot(const SnapshotView& snapshot) {
  uint64_t sum = 0;
  for (int32_t y = 0; y < snapshot.height; ++y) {
    const auto* row = reinterpret_cast<const uint16_t*>(snapshot.pixels + y * snapshot.stride);
    // A row's sum fits 32 bits up to 65537 pixels of 65535 each; the total over the rows goes into
    // 64 bits.
    uint32_t rowSum = 0;
    for (int32_t x = 0; x < snapshot.width; ++x) rowSum += row[x];
    sum += rowSum;
  }
  return sum;
}

// Wraps a build function as a benchmark body. The snapshot is fetched and the texture allocated
// before the timed loop, so neither counts, and a benchmark that is filtered out never makes its
// snapshot.
template <typename Build>
auto Body(int32_t width, int32_t height, PixelFormat format, Build build) {
  return [=](benchmark::State& loop) {
    const SnapshotView& snapshot = SnapshotOf(width, height, format);
    auto texture = std::make_unique<Texture>();
    for (auto _ : loop) {
      build(snapshot, *texture);
      // Lets the texture's address escape, so that together with the clobber the compiler must
      // carry out the build's writes in every iteration.
      benchmark::DoNotOptimize(texture->words.data());
      benchmark::ClobberMemory();
    }
  };
}

}  // namespace

void RegisterTextureBenchmarks() {
  const Unit unit = Unit::MicrosecondsPerCall;
  for (const auto& [width, height] :
       {std::pair{800, 600}, std::pair{1024, 768}, std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // These groups show microseconds per call, so the count is handed over but does not enter
    // their figures.
    const double pixels = static_cast<double>(width) * height;
    const PixelFormat f16 = PixelFormat::pf16bit;

    const std::string average = "average/" + size;
    // Registered first, so the summary's ratios read as the other variants' time over that of
    // AverageTexture.
    AddVariant(average, "AverageTexture", pixels, unit, Body(width, height, f16, AverageTexture));
    AddVariant(average, "portable", pixels, unit, Body(width, height, f16, AverageTexturePortable));
    AddVariant(average, "straightforward", pixels, unit, Body(width, height, f16, AverageTextureStraightforward));
    AddVariant(average, "sum-pass", pixels, unit,
               Body(width, height, f16, [](const SnapshotView& snapshot, Texture& texture) {
                 // Storing the low 16 bits in the texture makes the sum a visible result;
                 // otherwise the pass could be optimized away.
                 texture.words[0] = static_cast<uint16_t>(SumSnapshot(snapshot));
               }));
    // Met when the straightforward loops take at least 6 times as long as AverageTexture; set for
    // 1920x1080 and 3840x2160 only.
    if (width >= 1920) AddTarget(average, {"AverageTexture", "straightforward", 6.0});

    const std::string nearest16 = "nearest16/" + size;
    AddVariant(nearest16, "SampleTexture16", pixels, unit, Body(width, height, f16, SampleTexture16));
    AddVariant(nearest16, "straightforward", pixels, unit,
               Body(width, height, f16, [](const SnapshotView& snapshot, Texture& texture) {
                 // The texture pointer's type picks the template's Texel, and with it how wide the
                 // snapshot's pixels are read.
                 SampleStraightforward(snapshot, texture.Data16());
               }));

    const std::string nearest8 = "nearest8/" + size;
    const PixelFormat f8 = PixelFormat::pf8bit;
    AddVariant(nearest8, "SampleTexture8", pixels, unit, Body(width, height, f8, SampleTexture8));
    AddVariant(nearest8, "straightforward", pixels, unit,
               Body(width, height, f8, [](const SnapshotView& snapshot, Texture& texture) {
                 SampleStraightforward(snapshot, texture.Data8());
               }));
  }
}

}  // namespace rollimar::bench
