// Random sources for tests: a scripted one that hands out queued values and
// checks the range asked for at every draw, so the order of draws is under
// test, and a small deterministic generator for long runs.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>

#include "random_source.h"

namespace rollimar {

class ScriptedRandom final : public RandomSource {
 public:
  // Queues one draw: the next call must be Random(n), and it returns value.
  ScriptedRandom& Then(int32_t n, int32_t value) {
    EXPECT_TRUE(0 <= value && value < n) << "scripted value " << value << " outside 0.." << n - 1;
    draws_.push_back({n, value});
    return *this;
  }

  int32_t Random(int32_t n) override {
    ++calls_;
    if (draws_.empty()) {
      ADD_FAILURE() << "draw " << calls_ << ": Random(" << n << ") called with no value queued";
      return 0;
    }
    const Draw draw = draws_.front();
    draws_.pop_front();
    EXPECT_EQ(n, draw.n) << "draw " << calls_ << " asked for the wrong range";
    return draw.value;
  }

  std::size_t Left() const { return draws_.size(); }

 private:
  struct Draw {
    int32_t n;
    int32_t value;
  };
  std::deque<Draw> draws_;
  int calls_ = 0;
};

// A linear congruential generator: reproducible, and it fails the test if a
// range without values is ever asked for.
class LcgRandom final : public RandomSource {
 public:
  explicit LcgRandom(uint32_t seed) : state_(seed) {}

  int32_t Random(int32_t n) override {
    EXPECT_GE(n, 1) << "Random(" << n << ") asked for an empty range";
    if (n < 1) return 0;
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<int32_t>((static_cast<uint64_t>(state_) * static_cast<uint32_t>(n)) >> 32);
  }

 private:
  uint32_t state_;
};

}  // namespace rollimar
