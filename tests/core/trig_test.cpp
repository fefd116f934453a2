// The 16.16 sine and cosine tables: the telling entries and the symmetries
// that truncation toward zero keeps.
#include <gtest/gtest.h>

#include "trig.h"

namespace rollimar {
namespace {

// There are 256 steps to a turn and 65536 stands for 1.0. Entry 200 shows the rounding: its sine
// is about -64276.7 and is stored as -64276, where rounding down would give -64277.
TEST(TrigTables, TellingEntries) {
  const TrigTables tables = FillTrigTables();
  const struct {
    int i;
    int32_t sine;
    int32_t cosine;
  } cases[] = {
      {0, 0, 65536},    {1, 1608, 65516},     {2, 3215, 65457},    {32, 46340, 46340},
      {64, 65536, 0},   {100, 41575, -50660}, {128, 0, -65536},    {129, -1608, -65516},
      {192, -65536, 0}, {200, -64276, 12785}, {255, -1608, 65516},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tables.SinTable[c.i], c.sine) << c.i;
    EXPECT_EQ(tables.CosTable[c.i], c.cosine) << c.i;
  }
}

TEST(TrigTables, SymmetricEverywhere) {
  const TrigTables tables = FillTrigTables();
  // Starts at 1 because 256 - 0 would lie past the last entry.
  for (int i = 1; i < kAngleStepsPerTurn; ++i) {
    EXPECT_EQ(tables.SinTable[256 - i], -tables.SinTable[i]) << i;
    EXPECT_EQ(tables.CosTable[256 - i], tables.CosTable[i]) << i;
  }
  for (int i = 0; i < kAngleStepsPerTurn; ++i) {
    // The cosine runs a quarter turn, 64 steps, ahead of the sine; the remainder wraps entries 192
    // and up back to the start.
    EXPECT_EQ(tables.CosTable[i], tables.SinTable[(i + 64) % 256]) << i;
  }
}

}  // namespace
}  // namespace rollimar
