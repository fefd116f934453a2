// The GPU's texel rule: the float constants are the nearest floats, and the
// shader's float operations (rounded apart or fused) pick for every pixel of
// every frame size the settings allow, on common, odd and the largest screen
// sizes a swap chain can have, the texel EnlargedSourceIndex picks.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "enlarge.h"
#include "gpu_sampling.h"
#include "settings.h"

namespace rollimar {
namespace {

TEST(GpuSampling, NearestFloatRoundsToNearestEven) {
  // On this build's SSE arithmetic a float division of exact integers is
  // correctly rounded: the integer result must equal it.
  for (uint64_t numerator : {1u, 2u, 3u, 7u, 160u, 480u, 640u, 4095u, 16384u}) {
    for (uint64_t denominator : {1u, 3u, 7u, 10u, 768u, 1366u, 2732u, 4319u, 15358u, 65536u}) {
      EXPECT_EQ(NearestFloat(numerator, denominator), static_cast<float>(numerator) / static_cast<float>(denominator))
          << numerator << " / " << denominator;
    }
  }
  // Ties go to the even mantissa: (2^24 + 1) / 2^24 lies halfway between 1
  // and the next float up, (2^24 + 3) / 2^24 halfway above that.
  EXPECT_EQ(NearestFloat((1u << 24) + 1, 1u << 24), 1.0f);
  EXPECT_EQ(NearestFloat((1u << 24) + 3, 1u << 24), 1.0f + 2.0f * 0x1p-23f);
}

TEST(GpuSampling, BiasIsAQuarterOfTheSmallestCentreStep) {
  // 640 over 1920: gcd(640, 3840) = 640, so 640 / 7680 = 1/12; 160 over
  // 1366: gcd(160, 2732) = 4, 4 / 5464.
  EXPECT_EQ(StretchedAxis(640, 1920).scale, NearestFloat(1, 3));
  EXPECT_EQ(StretchedAxis(640, 1920).bias, NearestFloat(1, 12));
  EXPECT_EQ(StretchedAxis(160, 1366).bias, NearestFloat(4, 5464));
  EXPECT_EQ(StretchedAxis(480, 480).scale, 1.0f);
}

// Every frame length of the settings (widths and their 4:3 heights) over
// every pixel of one screen length, both ways of rounding.
void ExpectExactOverScreenLength(int32_t screenLength, bool height) {
  const StoredValue& width = kStoredValues[kWidth];
  for (int32_t w = width.lowest; w <= width.highest; w += width.step) {
    const int32_t frameLength = height ? HeightForWidth(w) : w;
    if (frameLength > screenLength) continue;
    const SamplingAxis axis = StretchedAxis(frameLength, screenLength);
    int32_t mismatches = 0;
    int32_t fusedMismatches = 0;
    int32_t firstMismatch = -1;
    for (int32_t x = 0; x < screenLength; ++x) {
      const int32_t expected = EnlargedSourceIndex(x, frameLength, screenLength);
      if (ShaderTexelIndex(x, axis) != expected) {
        if (mismatches++ == 0) firstMismatch = x;
      }
      if (ShaderTexelIndexFused(x, axis) != expected) {
        if (fusedMismatches++ == 0 && firstMismatch < 0) firstMismatch = x;
      }
    }
    EXPECT_EQ(mismatches, 0) << frameLength << " over " << screenLength << ", first at " << firstMismatch;
    EXPECT_EQ(fusedMismatches, 0) << frameLength << " over " << screenLength << " fused, first at " << firstMismatch;
  }
}

TEST(GpuSampling, ShaderRuleEqualsEnlargedSourceIndex) {
  const struct {
    int32_t width;
    int32_t height;
  } screens[] = {
      // Common displays; at 1920x1080 from 640x480 every 9th row is a tie.
      {1024, 768},
      {1366, 768},
      {1920, 1080},
      {2560, 1440},
      {3840, 2160},
      {7680, 4320},
      // Odd ones: a frame the size of the screen, sizes with few common
      // factors, a virtual machine's window, and the largest swap chains.
      {640, 480},
      {800, 600},
      {1023, 767},
      {1280, 1024},
      {1600, 900},
      {1680, 1050},
      {1917, 1013},
      {3440, 1440},
      {5120, 2880},
      {7679, 4319},
      {16383, 16381},
      {16384, 16384},
  };
  for (const auto& screen : screens) {
    ExpectExactOverScreenLength(screen.width, false);
    ExpectExactOverScreenLength(screen.height, true);
  }
}

}  // namespace
}  // namespace rollimar
