// The texel a GPU's pixel shader reads for one screen pixel when it enlarges
// the frame: the 32-bit float constants the shell hands the shader, and the
// shader's own float operations mirrored on the CPU, so that the rule can be
// checked against EnlargedSourceIndex without a GPU.
#pragma once

#include <cstdint>

namespace rollimar {

// Per axis, the shader reads texel ⌊(p − offset)·scale − bias⌋ where p is the
// pixel's centre in render-target coordinates (n + 0.5). Stretched, offset is
// the monitor's corner, scale = frame / screen and bias = gcd(frame,
// 2·screen) / (4·screen): every centre that is not on a texel border lies at
// least twice the bias away from one, so subtracting the bias moves exactly
// the centres on a border to the lower texel and no other. Unstretched (the
// frame 1:1), offset is the frame's corner, scale 1 and bias 0.
// With the float arithmetic Direct3D 11 requires (multiplies and subtracts
// rounded to nearest, a multiply-add fused or not) this gives
// EnlargedSourceIndex for every frame length of the settings over every
// screen length up to 16384, the largest texture Direct3D 11 has.
struct SamplingAxis {
  float scale = 1.0f;
  float bias = 0.0f;
};

// The float nearest to numerator / denominator (ties to even), worked out in
// integers so that every compiler and floating-point unit (the x87 of 32-bit
// builds included) gives the shader the same constants. Both must be > 0 and
// below 2^31.
float NearestFloat(uint64_t numerator, uint64_t denominator);

// The constants for `frameLength` texels stretched over `screenLength`
// pixels (1 <= frameLength <= screenLength).
SamplingAxis StretchedAxis(int32_t frameLength, int32_t screenLength);

// The texel the shader reads for pixel `pixel` counted from the offset, as
// the shader computes it: (pixel + 0.5) in float, a rounded multiply, a
// rounded subtract, floor.
int32_t ShaderTexelIndex(int32_t pixel, const SamplingAxis& axis);

// The same with the multiply and the subtract fused into one rounding, as a
// GPU may execute a multiply-add.
int32_t ShaderTexelIndexFused(int32_t pixel, const SamplingAxis& axis);

}  // namespace rollimar
