// The shader's texel rule on the CPU: integer-exact constants, then the
// float operations in the order the shader performs them.
#include "gpu_sampling.h"

#include <cmath>
#include <numeric>

namespace rollimar {

float NearestFloat(uint64_t numerator, uint64_t denominator) {
  // value = mantissa · 2^-exponent with mantissa in [2^23, 2^24).
  int exponent = 0;
  while (numerator < (denominator << 23)) {
    numerator <<= 1;
    ++exponent;
  }
  while (numerator >= (denominator << 24)) {
    denominator <<= 1;
    --exponent;
  }
  uint64_t mantissa = numerator / denominator;
  const uint64_t remainder = numerator % denominator;
  if (2 * remainder > denominator || (2 * remainder == denominator && (mantissa & 1) != 0)) ++mantissa;
  // A mantissa rounded up to 2^24 is still exact in a float.
  return std::ldexp(static_cast<float>(mantissa), -exponent);
}

SamplingAxis StretchedAxis(int32_t frameLength, int32_t screenLength) {
  const uint64_t frame = static_cast<uint64_t>(frameLength);
  const uint64_t screen = static_cast<uint64_t>(screenLength);
  return SamplingAxis{NearestFloat(frame, screen), NearestFloat(std::gcd(frame, 2 * screen), 4 * screen)};
}

int32_t ShaderTexelIndex(int32_t pixel, const SamplingAxis& axis) {
  const float centre = static_cast<float>(pixel) + 0.5f;
  // volatile keeps the compiler from fusing the two roundings into one.
  volatile float product = centre * axis.scale;
  const float position = product - axis.bias;
  return static_cast<int32_t>(std::floor(position));
}

int32_t ShaderTexelIndexFused(int32_t pixel, const SamplingAxis& axis) {
  const float centre = static_cast<float>(pixel) + 0.5f;
  return static_cast<int32_t>(std::floor(std::fmaf(centre, axis.scale, -axis.bias)));
}

}  // namespace rollimar
