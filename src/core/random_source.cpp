// xoshiro128** seeded through splitmix64, with Lemire's multiply-and-reject
// bounded draw: unbiased, and only fixed-width unsigned arithmetic, so every
// platform yields the same sequence for the same seed.
#include "random_source.h"

namespace rollimar {

namespace {

uint64_t SplitMix64(uint64_t& state) {
  state += 0x9E3779B97F4A7C15ull;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

constexpr uint32_t RotateLeft(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

// splitmix64 is a bijection of its state, so two successive outputs are never
// both zero and the xoshiro state is never all zero.
SeededRandom::SeededRandom(uint32_t seed) {
  uint64_t mix = seed;
  const uint64_t first = SplitMix64(mix);
  const uint64_t second = SplitMix64(mix);
  state_[0] = static_cast<uint32_t>(first);
  state_[1] = static_cast<uint32_t>(first >> 32);
  state_[2] = static_cast<uint32_t>(second);
  state_[3] = static_cast<uint32_t>(second >> 32);
}

uint32_t SeededRandom::Next() {
  const uint32_t result = RotateLeft(state_[1] * 5u, 7) * 9u;
  const uint32_t t = state_[1] << 9;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = RotateLeft(state_[3], 11);
  return result;
}

int32_t SeededRandom::Random(int32_t n) {
  // A single choice needs no draw; a bound below 1 is outside the contract
  // and gets 0 too rather than a meaningless value.
  if (n <= 1) return 0;
  const uint32_t bound = static_cast<uint32_t>(n);
  uint64_t product = static_cast<uint64_t>(Next()) * bound;
  if (static_cast<uint32_t>(product) < bound) {
    // Low parts below 2^32 mod bound belong to an incomplete band: draw again.
    const uint32_t threshold = (0u - bound) % bound;
    while (static_cast<uint32_t>(product) < threshold) product = static_cast<uint64_t>(Next()) * bound;
  }
  return static_cast<int32_t>(product >> 32);
}

}  // namespace rollimar
