// Texel (row, column) of either view of the texture, for tests and fuzzers
// that check texture builds texel by texel.
#pragma once

#include <cstdint>

#include "texture.h"

namespace rollimar {

inline uint16_t Texel16(const Texture& texture, int32_t row, int32_t column) {
  return texture.Data16()[row * kTextureWidth + column];
}

inline uint8_t Texel8(const Texture& texture, int32_t row, int32_t column) {
  return texture.Data8()[row * kTextureWidth + column];
}

}  // namespace rollimar
