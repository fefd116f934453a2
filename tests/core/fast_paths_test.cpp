// The CPU-specific paths against the portable ones: identical frames over
// random motion states and frame sizes, identical textures over snapshot
// sizes and colour masks, identical enlarged screens over random frames and
// size pairs, and the switch that picks between them.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include "cpu_features.h"
#include "enlarge.h"
#include "enlarge_buffers.h"
#include "fast_paths.h"
#include "rotozoom.h"
#include "texture.h"

namespace rollimar {
namespace {

// The mask a program gives at its entry decides the paths; a feature the CPU
// lacks is never taken, whatever the mask says.
TEST(CpuFeatures, TheGivenMaskForcesThePortablePaths) {
  UseCpuFeatures(kNoCpuFeatures);
  EXPECT_FALSE(UseAvx2());
  UseCpuFeatures(kCpuAvx2);
  EXPECT_EQ(UseAvx2(), CpuHasAvx2());
  UseCpuFeatures(DetectedCpuFeatures());
  EXPECT_EQ(UseAvx2(), CpuHasAvx2());
}

// The dispatcher hands the AVX2 averaging only snapshots whose blocks all
// hold pixels and none more than its exact division allows.
TEST(FastPathDispatch, SnapshotsThatSuitTheAvx2Averaging) {
  const struct {
    int32_t width, height;
    bool suits;
  } cases[] = {{512, 256, true},    {511, 256, false},  {512, 255, false},   {511, 255, false},
               {1, 1, false},       {1920, 1080, true}, {3840, 2160, true},  {5120, 2880, true},
               {5121, 2880, false}, {8192, 2048, true}, {8193, 2048, false}, {8192, 4320, false}};
  for (const auto& c : cases) {
    SnapshotView snapshot;
    snapshot.width = c.width;
    snapshot.height = c.height;
    EXPECT_EQ(SuitsAvx2Averaging(snapshot), c.suits) << c.width << "x" << c.height;
  }
}

// The AVX2 paths are declared in every build; the comparisons below skip on
// a CPU (or in a build) without them.
Texture RandomTexture(std::mt19937& random) {
  Texture texture;
  for (uint16_t& word : texture.words) word = static_cast<uint16_t>(random());
  return texture;
}

// A frame buffer with a few bytes of padding after every row, filled with
// noise beforehand so that pixels the loops must leave alone are compared
// too.
PixelBuffer FrameBuffer(int32_t width, int32_t height, PixelFormat format, std::mt19937& random) {
  return PixelBuffer::Noise(width, height, BytesPerPixel(format), 6, random);
}

#define SKIP_WITHOUT_AVX2() \
  if (!CpuHasAvx2()) GTEST_SKIP() << "this CPU has no AVX2"

struct FrameCase {
  int32_t width;
  int32_t height;
  PixelFormat format;
  int states;
};

class RotozoomPaths : public testing::TestWithParam<FrameCase> {};

std::string FrameCaseName(const testing::TestParamInfo<FrameCase>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
         (info.param.format == PixelFormat::pf8bit ? "_8bit" : "_16bit");
}

void ExpectSameFrame(const Texture& texture, const TrigTables& tables, const MotionState& motion, const FrameCase& size,
                     std::mt19937& random) {
  PixelBuffer portable = FrameBuffer(size.width, size.height, size.format, random);
  PixelBuffer fast = portable;
  DrawRotozoomPortable(texture, tables, motion, portable.Frame());
  DrawRotozoomAvx2(texture, tables, motion, fast.Frame());
  ASSERT_TRUE(portable == fast) << "Angle " << motion.Angle << " Zoom " << motion.Zoom << " PanRow " << motion.PanRow
                                << " PanCol " << motion.PanCol;
}

TEST_P(RotozoomPaths, SameFrameForEveryState) {
  SKIP_WITHOUT_AVX2();
  const FrameCase size = GetParam();
  std::mt19937 random(1234);
  const Texture texture = RandomTexture(random);
  const TrigTables tables = FillTrigTables();

  // The extremes of every field first, then random states.
  const MotionState extremes[] = {
      {.PanRow = 0, .PanCol = 0, .Zoom = 64, .Angle = 0},
      {.PanRow = INT32_MIN, .PanCol = INT32_MAX, .Zoom = 127, .Angle = 200},
      {.PanRow = INT32_MAX, .PanCol = INT32_MIN, .Zoom = 1, .Angle = 255},
      {.PanRow = -1, .PanCol = 1, .Zoom = 127, .Angle = 64},
      {.PanRow = 1, .PanCol = -1, .Zoom = 127, .Angle = 192},
  };
  for (const MotionState& motion : extremes) ExpectSameFrame(texture, tables, motion, size, random);

  std::uniform_int_distribution<int32_t> angle(0, 255), zoom(1, 127), pan(INT32_MIN, INT32_MAX);
  for (int i = 0; i < size.states; ++i) {
    MotionState motion;
    motion.Angle = angle(random);
    motion.Zoom = zoom(random);
    motion.PanRow = pan(random);
    motion.PanCol = pan(random);
    ExpectSameFrame(texture, tables, motion, size, random);
  }
}

INSTANTIATE_TEST_SUITE_P(
    FrameSizes, RotozoomPaths,
    testing::Values(FrameCase{640, 480, PixelFormat::pf16bit, 60}, FrameCase{640, 480, PixelFormat::pf8bit, 60},
                    FrameCase{400, 300, PixelFormat::pf16bit, 100}, FrameCase{400, 300, PixelFormat::pf8bit, 100},
                    FrameCase{160, 120, PixelFormat::pf16bit, 200}, FrameCase{161, 121, PixelFormat::pf16bit, 300},
                    FrameCase{161, 121, PixelFormat::pf8bit, 300}, FrameCase{175, 131, PixelFormat::pf16bit, 300},
                    FrameCase{175, 131, PixelFormat::pf8bit, 300}, FrameCase{15, 3, PixelFormat::pf16bit, 100},
                    FrameCase{7, 5, PixelFormat::pf16bit, 50}, FrameCase{7, 5, PixelFormat::pf8bit, 50}),
    FrameCaseName);

struct SnapshotCase {
  int32_t width;
  int32_t height;
};

// A 16-bit snapshot whose rows carry some padding, as DIB rows may.
struct Snapshot {
  Snapshot(int32_t width, int32_t height) {
    view.width = width;
    view.height = height;
    view.format = PixelFormat::pf16bit;
    view.stride = 2 * width + 4;
    bytes.resize(static_cast<std::size_t>(view.stride) * height);
    view.pixels = bytes.data();
  }
  void Fill(std::mt19937& random) {
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  }
  void Fill(uint16_t pixel) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::memcpy(&bytes[i], &pixel, 2);
  }
  SnapshotView view;
  std::vector<uint8_t> bytes;
};

void ExpectSameTexture(const SnapshotView& snapshot) {
  Texture portable;
  Texture fast;
  AverageTexturePortable(snapshot, portable);
  AverageTextureAvx2(snapshot, fast);
  ASSERT_TRUE(portable.words == fast.words)
      << snapshot.width << "x" << snapshot.height << " masks " << std::hex << snapshot.redMask << " "
      << snapshot.greenMask << " " << snapshot.blueMask;
}

class AveragingPaths : public testing::TestWithParam<SnapshotCase> {};

std::string SnapshotCaseName(const testing::TestParamInfo<SnapshotCase>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

TEST_P(AveragingPaths, SameTextureForEveryMask) {
  SKIP_WITHOUT_AVX2();
  std::mt19937 random(99);
  Snapshot snapshot(GetParam().width, GetParam().height);
  snapshot.Fill(random);
  ExpectSameTexture(snapshot.view);

  // Random masks, overlapping or not, and masks of every bit.
  for (int i = 0; i < 4; ++i) {
    snapshot.view.redMask = static_cast<uint16_t>(random());
    snapshot.view.greenMask = static_cast<uint16_t>(random());
    snapshot.view.blueMask = static_cast<uint16_t>(random());
    ExpectSameTexture(snapshot.view);
  }
  snapshot.view.redMask = snapshot.view.greenMask = snapshot.view.blueMask = 0xFFFF;
  ExpectSameTexture(snapshot.view);
}

// Block sums that are exact multiples of the block's pixel count, and one
// less: every block uniform, block (r, c) of the value r * 512 + c, so every
// 16-bit value occurs as a mean; then every block's first pixel one lower.
// Multiplying by a rounded float reciprocal instead of dividing fails here
// on the 2560 x 2816 snapshot (blocks of 55 pixels).
void FillBlocks(Snapshot& snapshot, bool lowerFirstPixel) {
  const SnapshotView& view = snapshot.view;
  for (int32_t r = 0; r < kTextureHeight; ++r) {
    const int32_t y0 = view.height * r / kTextureHeight, y1 = view.height * (r + 1) / kTextureHeight;
    for (int32_t c = 0; c < kTextureWidth; ++c) {
      const int32_t x0 = view.width * c / kTextureWidth, x1 = view.width * (c + 1) / kTextureWidth;
      for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
          const bool first = y == y0 && x == x0;
          const uint16_t pixel = static_cast<uint16_t>(r * kTextureWidth + c - (lowerFirstPixel && first ? 1 : 0));
          std::memcpy(&snapshot.bytes[static_cast<std::size_t>(y) * view.stride + 2 * x], &pixel, 2);
        }
      }
    }
  }
}

TEST_P(AveragingPaths, SameTextureForMeansOnAndJustBelowWholeNumbers) {
  SKIP_WITHOUT_AVX2();
  Snapshot snapshot(GetParam().width, GetParam().height);
  for (const bool lower : {false, true}) {
    FillBlocks(snapshot, lower);
    for (const uint16_t mask : {uint16_t{0xFFFF}, uint16_t{0xF800}}) {
      snapshot.view.redMask = mask;
      snapshot.view.greenMask = 0x07E0;
      snapshot.view.blueMask = static_cast<uint16_t>(~mask);
      ExpectSameTexture(snapshot.view);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SnapshotSizes, AveragingPaths,
                         testing::Values(SnapshotCase{800, 600}, SnapshotCase{1024, 768}, SnapshotCase{1366, 768},
                                         SnapshotCase{1023, 767}, SnapshotCase{1920, 1080}, SnapshotCase{512, 256},
                                         SnapshotCase{513, 257}, SnapshotCase{3000, 300}, SnapshotCase{3840, 2160},
                                         SnapshotCase{2560, 2816}),
                         SnapshotCaseName);

// Several random frames through one enlarger per size pair: the screens of
// the AVX2 path with every kind of stores, padding included, must be byte
// for byte those of the portable path with plain stores, on padded screens
// and on screens whose rows lie back to back.
void ExpectSameScreens(const EnlargeSizes& size, std::mt19937& random) {
  SCOPED_TRACE(::testing::Message() << size.frameWidth << "x" << size.frameHeight << " over " << size.screenWidth << "x"
                                    << size.screenHeight << " offset " << size.screenOffset);
  FrameEnlarger enlarger(size.frameWidth, size.frameHeight, size.screenWidth, size.screenHeight);
  for (const bool padded : kPaddedAndBackToBack) {
    PixelBuffer portable = EnlargeScreen(size.screenWidth, size.screenHeight, size.screenOffset, random, padded);
    std::vector<PixelBuffer> fast(std::size(kEveryScreenStores), portable);
    for (int round = 0; round < 3; ++round) {
      PixelBuffer frame = EnlargeFrame(size.frameWidth, size.frameHeight, random);
      enlarger.EnlargePortable(frame.Frame(), portable.Xrgb(), ScreenStores::kPlain);
      for (std::size_t k = 0; k < fast.size(); ++k) {
        enlarger.EnlargeAvx2(frame.Frame(), fast[k].Xrgb(), kEveryScreenStores[k]);
        ASSERT_TRUE(portable == fast[k]) << "frame " << round << ", stores " << k
                                         << (padded ? ", padded" : ", back to back");
      }
    }
  }
}

class EnlargePaths : public testing::TestWithParam<EnlargeSizes> {};

std::string EnlargeSizesName(const testing::TestParamInfo<EnlargeSizes>& info) {
  const EnlargeSizes& size = info.param;
  return std::to_string(size.frameWidth) + "x" + std::to_string(size.frameHeight) + "_over_" +
         std::to_string(size.screenWidth) + "x" + std::to_string(size.screenHeight) + "_offset" +
         std::to_string(size.screenOffset);
}

TEST_P(EnlargePaths, SameScreenForRandomFrames) {
  SKIP_WITHOUT_AVX2();
  std::mt19937 random(21);
  ExpectSameScreens(GetParam(), random);
}

// The shared sizes and the largest screen, whose buffer outgrows the cache.
std::vector<EnlargeSizes> FastPathEnlargeSizes() {
  std::vector<EnlargeSizes> sizes(std::begin(kEnlargeSizes), std::end(kEnlargeSizes));
  sizes.push_back({400, 300, 3840, 2160, 0});
  return sizes;
}

INSTANTIATE_TEST_SUITE_P(SizePairs, EnlargePaths, testing::ValuesIn(FastPathEnlargeSizes()), EnlargeSizesName);

TEST(EnlargePaths, SameScreenForRandomSizePairs) {
  SKIP_WITHOUT_AVX2();
  std::mt19937 random(22);
  for (const EnlargeSizes& size : RandomEnlargeSizes(random, 300)) ExpectSameScreens(size, random);
}

// Frames of palette indices, every colour of the palette its own, on padded
// screens and on screens whose rows lie back to back.
TEST(EnlargePaths, SameScreenForPaletteFrames) {
  SKIP_WITHOUT_AVX2();
  std::mt19937 random(23);
  std::vector<uint32_t> palette(256);
  for (uint32_t& colour : palette) colour = static_cast<uint32_t>(random()) & 0xFFFFFFu;
  for (const EnlargeSizes& size : FastPathEnlargeSizes()) {
    for (const bool padded : kPaddedAndBackToBack) {
      SCOPED_TRACE(::testing::Message() << size.frameWidth << "x" << size.frameHeight << " over " << size.screenWidth
                                        << "x" << size.screenHeight << (padded ? " padded" : " back to back"));
      FrameEnlarger enlarger(size.frameWidth, size.frameHeight, size.screenWidth, size.screenHeight, palette);
      PixelBuffer portable = EnlargeScreen(size.screenWidth, size.screenHeight, size.screenOffset, random, padded);
      PixelBuffer fast = portable;
      PixelBuffer frame = EnlargeFrame(size.frameWidth, size.frameHeight, random);
      FrameView indices = frame.Frame();
      indices.format = PixelFormat::pf8bit;
      enlarger.EnlargePortable(indices, portable.Xrgb(), ScreenStores::kPlain);
      for (const ScreenStores stores : kEveryScreenStores) {
        enlarger.EnlargeAvx2(indices, fast.Xrgb(), stores);
        ASSERT_TRUE(portable == fast) << "stores " << static_cast<int>(stores);
      }
    }
  }
}

// Every 5-6-5 value once, in a 256 x 256 frame, over a screen of its own
// size and over one a little larger (the conversion's leftover pixels).
TEST(EnlargePaths, SameColourForEveryFramePixelValue) {
  SKIP_WITHOUT_AVX2();
  std::mt19937 random(24);
  PixelBuffer frame(256, 256, PixelFormat::pf16bit, 6);
  for (int32_t y = 0; y < 256; ++y) {
    for (int32_t x = 0; x < 256; ++x) frame.Set(x, y, static_cast<uint32_t>(256 * y + x));
  }
  for (const auto& [width, height] : {std::pair{256, 256}, std::pair{263, 300}}) {
    FrameEnlarger enlarger(256, 256, width, height);
    PixelBuffer portable = EnlargeScreen(width, height, 0, random);
    PixelBuffer fast = portable;
    enlarger.EnlargePortable(frame.Frame(), portable.Xrgb());
    enlarger.EnlargeAvx2(frame.Frame(), fast.Xrgb());
    ASSERT_TRUE(portable == fast) << width << "x" << height;
  }
}

TEST(FastPathDispatch, EveryChoiceGivesThePortableResult) {
  std::mt19937 random(5);
  const Texture texture = RandomTexture(random);
  const TrigTables tables = FillTrigTables();
  const MotionState motion{.PanRow = -7, .PanCol = 9, .Zoom = 127, .Angle = 200};
  const PixelBuffer blank = FrameBuffer(640, 480, PixelFormat::pf16bit, random);
  PixelBuffer expected = blank;
  DrawRotozoomPortable(texture, tables, motion, expected.Frame());

  // One snapshot for the AVX2 averaging, and ones the dispatcher keeps from
  // it: blocks without pixels, and blocks too large for its division.
  std::vector<Snapshot> snapshots;
  snapshots.reserve(3);
  for (const auto& [width, height] : {std::pair{1366, 768}, std::pair{511, 255}, std::pair{8192, 4320}}) {
    snapshots.emplace_back(width, height);
    snapshots.back().Fill(random);
  }
  std::vector<Texture> expectedTextures(snapshots.size());
  for (std::size_t i = 0; i < snapshots.size(); ++i) AverageTexturePortable(snapshots[i].view, expectedTextures[i]);

  PixelBuffer smallFrame = EnlargeFrame(400, 300, random);
  FrameEnlarger enlarger(400, 300, 1366, 768);
  const PixelBuffer blankScreen = EnlargeScreen(1366, 768, 0, random);
  PixelBuffer expectedScreen = blankScreen;
  enlarger.EnlargePortable(smallFrame.Frame(), expectedScreen.Xrgb());

  // With every detected feature in use, then with the portable paths only.
  for (const uint32_t features : {DetectedCpuFeatures(), kNoCpuFeatures}) {
    UseCpuFeatures(features);
    PixelBuffer screen = blankScreen;
    enlarger.Enlarge(smallFrame.Frame(), screen.Xrgb());
    EXPECT_TRUE(screen == expectedScreen) << "AVX2 in use: " << UseAvx2();
    PixelBuffer frame = blank;
    DrawRotozoom(texture, tables, motion, frame.Frame());
    EXPECT_TRUE(frame == expected) << "AVX2 in use: " << UseAvx2();
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
      Texture averaged;
      AverageTexture(snapshots[i].view, averaged);
      EXPECT_TRUE(averaged.words == expectedTextures[i].words)
          << "AVX2 in use: " << UseAvx2() << ", " << snapshots[i].view.width << "x" << snapshots[i].view.height;
    }
  }
  UseCpuFeatures(DetectedCpuFeatures());
}

#if !defined(__x86_64__) && !defined(__i386__)
// Only x86 builds carry AVX2 code.
TEST(CpuFeatures, BuildWithoutFastPaths) { EXPECT_FALSE(CpuHasAvx2()); }
#endif

}  // namespace
}  // namespace rollimar
