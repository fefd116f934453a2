// The averaging loops written the plain way, texel by texel: the yardstick
// the library's averaging is measured against.
#pragma once

#include "pixel_format.h"
#include "texture.h"

namespace rollimar::bench {

// Needs a snapshot of at least 512 x 256 pixels (every block non-empty).
void AverageTextureStraightforward(const SnapshotView& snapshot, Texture& texture);

}  // namespace rollimar::bench
