// The source of every random draw the saver makes. The run (SaverRun) owns
// the one generator and seeds it once, from the seed its shell takes from the
// clock (or the command line); tests script it.
#pragma once

#include <cstdint>

namespace rollimar {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Uniform integer r with 0 <= r < n; n is at least 1.
  virtual int32_t Random(int32_t n) = 0;
};

// A small, fast generator (xoshiro128**) with an unbiased bounded draw, the
// same sequence on every platform for the same seed.
class SeededRandom final : public RandomSource {
 public:
  explicit SeededRandom(uint32_t seed);
  int32_t Random(int32_t n) override;

 private:
  uint32_t Next();
  uint32_t state_[4];
};

}  // namespace rollimar
