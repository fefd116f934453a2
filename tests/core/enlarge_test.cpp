// Enlarging a 5-6-5 frame over a 32-bit screen: the nearest-pixel maps
// against those the system's StretchBlt gave under Wine, the colour
// conversion, a whole small frame with padded rows, the choice of stores,
// and the portable path with each kind of stores against a per-pixel model
// over many size pairs.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "enlarge.h"
#include "enlarge_buffers.h"

namespace rollimar {
namespace {

// Destination indices where the shown source pixel moves on, read back from
// StretchBlt enlarging a row of distinct pixels (all ties included: 64 -> 65
// repeats pixel 31 at 32, 5 -> 10 doubles every pixel).
TEST(Enlarge, SourceIndexStepsWhereStretchBltSteps) {
  const struct {
    int32_t source;
    int32_t dest;
    std::vector<int32_t> steps;
  } cases[] = {
      {1, 7, {}},        {2, 3, {2}},           {3, 10, {3, 7}},
      {4, 6, {2, 3, 5}}, {5, 10, {2, 4, 6, 8}}, {7, 23, {3, 7, 10, 13, 16, 20}},
  };
  for (const auto& c : cases) {
    std::vector<int32_t> steps;
    for (int32_t d = 1; d < c.dest; ++d) {
      if (EnlargedSourceIndex(d, c.source, c.dest) != EnlargedSourceIndex(d - 1, c.source, c.dest)) steps.push_back(d);
    }
    EXPECT_EQ(EnlargedSourceIndex(0, c.source, c.dest), 0);
    EXPECT_EQ(steps, c.steps) << c.source << " -> " << c.dest;
  }
  for (int32_t d = 0; d < 65; ++d) EXPECT_EQ(EnlargedSourceIndex(d, 64, 65), d < 32 ? d : d - 1) << d;
}

TEST(Enlarge, DefaultFrameOverCommonScreens) {
  // 400 -> 1024 as StretchBlt gave it: the first and the last steps.
  const int32_t first[] = {3, 5, 8, 10, 13, 15, 18, 20, 23, 26, 28, 31, 33};
  const int32_t last[] = {1006, 1009, 1011, 1014, 1016, 1019, 1021};
  for (int32_t i = 0; i < 13; ++i) {
    EXPECT_EQ(EnlargedSourceIndex(first[i], 400, 1024), i + 1);
    EXPECT_EQ(EnlargedSourceIndex(first[i] - 1, 400, 1024), i);
  }
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(EnlargedSourceIndex(last[i], 400, 1024), 393 + i);
  // Every source pixel shows, in order, each 2 or 3 times, and the last one
  // ends the screen; the same at equal sizes is the identity.
  const struct {
    int32_t source;
    int32_t dest;
  } sizes[] = {{400, 1024}, {300, 768}, {160, 1366}, {640, 1080}, {640, 3840}, {480, 480}};
  for (const auto& s : sizes) {
    std::vector<int32_t> shown(static_cast<std::size_t>(s.source));
    int32_t previous = 0;
    for (int32_t d = 0; d < s.dest; ++d) {
      const int32_t index = EnlargedSourceIndex(d, s.source, s.dest);
      ASSERT_TRUE(index == previous || index == previous + 1) << s.source << " -> " << s.dest << " at " << d;
      ++shown[index];
      previous = index;
    }
    EXPECT_EQ(previous, s.source - 1);
    const int32_t fewest = s.dest / s.source;
    for (int32_t count : shown) EXPECT_TRUE(count == fewest || count == fewest + (s.dest % s.source != 0));
  }
}

TEST(Enlarge, ColourConversionFillsLowBitsFromHighBits) {
  const struct {
    uint16_t pixel;
    uint32_t xrgb;
  } cases[] = {{0x0000, 0x000000}, {0xFFFF, 0xFFFFFF}, {0xF800, 0xFF0000}, {0x07E0, 0x00FF00},
               {0x001F, 0x0000FF}, {0x0841, 0x080808}, {0x8410, 0x848284}, {0x7BEF, 0x7B7D7B}};
  for (const auto& c : cases) EXPECT_EQ(Xrgb8888From565(c.pixel), c.xrgb) << std::hex << c.pixel;
}

TEST(Enlarge, OnlyFramesNoLargerThanTheScreen) {
  EXPECT_TRUE(CanEnlarge(400, 300, 1024, 768));
  EXPECT_TRUE(CanEnlarge(400, 300, 400, 300));
  EXPECT_FALSE(CanEnlarge(400, 300, 399, 768));
  EXPECT_FALSE(CanEnlarge(400, 300, 1024, 299));
  EXPECT_FALSE(CanEnlarge(0, 300, 1024, 768));
}

TEST(Enlarge, WholeFrameWithPaddedRows) {
  // A 3 x 2 frame with one padding word per row, over 8 x 5 pixels with two
  // marked padding pixels per row.
  constexpr int32_t kFrameWidth = 3, kFrameHeight = 2, kScreenWidth = 8, kScreenHeight = 5, kPad = 2;
  constexpr uint32_t kMarker = 0xDEADBEEF;
  uint16_t frameWords[] = {0xF800, 0x07E0, 0x001F, 0x1234, 0xFFFF, 0x0000, 0x8410, 0x5555};
  std::vector<uint32_t> screen((kScreenWidth + kPad) * kScreenHeight, kMarker);
  FrameView frame{reinterpret_cast<uint8_t*>(frameWords), 4 * 2, kFrameWidth, kFrameHeight, PixelFormat::pf16bit};
  XrgbView view{reinterpret_cast<uint8_t*>(screen.data()), (kScreenWidth + kPad) * 4, kScreenWidth, kScreenHeight};

  FrameEnlarger enlarger(kFrameWidth, kFrameHeight, kScreenWidth, kScreenHeight);
  enlarger.Enlarge(frame, view);

  for (int32_t y = 0; y < kScreenHeight; ++y) {
    for (int32_t x = 0; x < kScreenWidth + kPad; ++x) {
      const uint32_t got = screen[y * (kScreenWidth + kPad) + x];
      if (x >= kScreenWidth) {
        EXPECT_EQ(got, kMarker) << x << "," << y;
        continue;
      }
      const int32_t fx = EnlargedSourceIndex(x, kFrameWidth, kScreenWidth);
      const int32_t fy = EnlargedSourceIndex(y, kFrameHeight, kScreenHeight);
      EXPECT_EQ(got, Xrgb8888From565(frameWords[fy * 4 + fx])) << x << "," << y;
    }
  }
}

// Two frames through one enlarger with the given stores: every screen pixel
// that of the model, nothing of the first frame left, nothing outside the
// pixels touched.
void ExpectThePerPixelModel(const EnlargeSizes& size, ScreenStores stores, bool padded, std::mt19937& random) {
  FrameEnlarger enlarger(size.frameWidth, size.frameHeight, size.screenWidth, size.screenHeight);
  PixelBuffer screen = EnlargeScreen(size.screenWidth, size.screenHeight, size.screenOffset, random, padded);
  const PixelBuffer before = screen;
  for (int round = 0; round < 2; ++round) {
    PixelBuffer frame = EnlargeFrame(size.frameWidth, size.frameHeight, random);
    enlarger.EnlargePortable(frame.Frame(), screen.Xrgb(), stores);
    for (int32_t y = 0; y < size.screenHeight; ++y) {
      const int32_t frameY = EnlargedSourceIndex(y, size.frameHeight, size.screenHeight);
      for (int32_t x = 0; x < size.screenWidth; ++x) {
        const int32_t frameX = EnlargedSourceIndex(x, size.frameWidth, size.screenWidth);
        ASSERT_EQ(screen.At(x, y), Xrgb8888From565(static_cast<uint16_t>(frame.At(frameX, frameY))))
            << "(" << x << ", " << y << ")";
      }
    }
    ASSERT_TRUE(screen.OutsideUnchanged(before));
  }
}

// Plain stores while the buffer takes at most half the cache, string moves
// (or streaming stores without fast strings) beyond; plain where the cache
// is not known. The sizes are this machine kind's: a 4K buffer of 33 MB
// against 32 MB of L3, a 1440p one of 15 MB.
TEST(Enlarge, StoresFollowTheBufferAgainstTheCache) {
  constexpr std::size_t kMiB = 1024 * 1024;
  const struct {
    std::size_t screen, cache;
    bool fastStrings;
    ScreenStores expected;
  } cases[] = {
      {3840 * 2160 * 4, 32 * kMiB, true, ScreenStores::kString},
      {3840 * 2160 * 4, 32 * kMiB, false, ScreenStores::kStreaming},
      {2560 * 1440 * 4, 32 * kMiB, true, ScreenStores::kPlain},
      {16 * kMiB, 32 * kMiB, true, ScreenStores::kPlain},
      {16 * kMiB + 4, 32 * kMiB, true, ScreenStores::kString},
      {3840 * 2160 * 4, 96 * kMiB, true, ScreenStores::kPlain},
      {7680 * 4320 * 4, 0, true, ScreenStores::kPlain},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseScreenStores(c.screen, c.cache, c.fastStrings), c.expected)
        << c.screen << " bytes, cache " << c.cache << ", fast strings " << c.fastStrings;
  }
}

TEST(Enlarge, PortablePathMatchesThePerPixelModel) {
  std::mt19937 random(11);
  std::vector<EnlargeSizes> sizes(std::begin(kEnlargeSizes), std::end(kEnlargeSizes));
  for (const EnlargeSizes& size : RandomEnlargeSizes(random, 100)) sizes.push_back(size);
  for (const EnlargeSizes& size : sizes) {
    for (const ScreenStores stores : kEveryScreenStores) {
      for (const bool padded : kPaddedAndBackToBack) {
        SCOPED_TRACE(::testing::Message() << size.frameWidth << "x" << size.frameHeight << " over " << size.screenWidth
                                          << "x" << size.screenHeight << " offset " << size.screenOffset << " stores "
                                          << static_cast<int>(stores) << (padded ? " padded" : " back to back"));
        ExpectThePerPixelModel(size, stores, padded, random);
      }
    }
  }
}

}  // namespace
}  // namespace rollimar
