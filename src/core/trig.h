// Sine and cosine in 16.16 fixed point, 256 angle steps per full turn.
#pragma once

#include <array>
#include <cstdint>

namespace rollimar {

inline constexpr int kAngleStepsPerTurn = 256;

struct TrigTables {
  std::array<int32_t, kAngleStepsPerTurn> SinTable{};
  std::array<int32_t, kAngleStepsPerTurn> CosTable{};
};

// Entry i is 65536 * sin(i * pi / 128) (cos likewise), truncated toward zero.
TrigTables FillTrigTables();

}  // namespace rollimar
