// The program's generator: every bounded draw lies in its range and reaches
// both ends, a single choice is always 0, and a seed fixes the sequence.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "random_source.h"

namespace rollimar {
namespace {

// The bounds the saver draws with, and some beyond them.
TEST(SeededRandom, EveryDrawLiesInItsRangeAndReachesBothEnds) {
  for (const int32_t n : {2, 3, 9, 80, 161, 513, 1000, 4096}) {
    SeededRandom random(static_cast<uint32_t>(n) * 7919u);
    bool sawLowest = false;
    bool sawHighest = false;
    for (int32_t i = 0; i < 50 * n; ++i) {
      const int32_t r = random.Random(n);
      ASSERT_GE(r, 0) << "Random(" << n << ")";
      ASSERT_LT(r, n) << "Random(" << n << ")";
      sawLowest = sawLowest || r == 0;
      sawHighest = sawHighest || r == n - 1;
    }
    EXPECT_TRUE(sawLowest) << "Random(" << n << ") never gave 0";
    EXPECT_TRUE(sawHighest) << "Random(" << n << ") never gave " << n - 1;
  }
  // Bounds whose rejection band is large: 2^31 - 1 rejects almost half of
  // the raw values, 2^30 + 1 about a quarter.
  for (const int32_t n : {INT32_MAX, (1 << 30) + 1}) {
    SeededRandom random(5);
    for (int i = 0; i < 100000; ++i) {
      const int32_t r = random.Random(n);
      ASSERT_GE(r, 0);
      ASSERT_LT(r, n);
    }
  }
}

TEST(SeededRandom, ASingleChoiceIsAlwaysZero) {
  SeededRandom random(42);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(random.Random(1), 0);
    random.Random(7);
  }
}

std::vector<int32_t> Draws(uint32_t seed, int32_t n, int count) {
  SeededRandom random(seed);
  std::vector<int32_t> draws;
  for (int i = 0; i < count; ++i) draws.push_back(random.Random(n));
  return draws;
}

// Recorded traces of the headless renderer replay only while a seed gives the
// same draws on every platform and in every version.
TEST(SeededRandom, OneSeedGivesOneSequence) {
  EXPECT_EQ(Draws(1, 1000, 2000), Draws(1, 1000, 2000));
  EXPECT_NE(Draws(1, 1000, 20), Draws(2, 1000, 20));
  EXPECT_EQ(Draws(1, 1000, 8), (std::vector<int32_t>{394, 331, 147, 248, 166, 974, 879, 631}));
  EXPECT_EQ(Draws(0xFFFFFFFFu, 513, 8), (std::vector<int32_t>{39, 275, 326, 209, 2, 52, 13, 304}));
}

}  // namespace
}  // namespace rollimar
