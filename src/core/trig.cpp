// Fills the sine and cosine tables once: extended precision, then truncation
// toward zero, which keeps the tables exactly symmetric.
#include "trig.h"

#include <cmath>

namespace rollimar {

namespace {

// pi to the 64 significant bits of an 80-bit extended value: the tables are
// the sines and cosines of multiples of this value, truncated.
constexpr long double kPi = 3.14159265358979323851L;
constexpr long double kOneQ16 = 65536.0L;

}  // namespace

TrigTables FillTrigTables() {
  TrigTables tables;
  for (int i = 0; i < kAngleStepsPerTurn; ++i) {
    const long double radians = static_cast<long double>(i) * kPi / 128.0L;
    tables.SinTable[i] = static_cast<int32_t>(kOneQ16 * std::sin(radians));
    tables.CosTable[i] = static_cast<int32_t>(kOneQ16 * std::cos(radians));
  }
  return tables;
}

}  // namespace rollimar
