// The CPU-specific implementations behind DrawRotozoom and AverageTexture.
// Each gives exactly the result of its portable counterpart; the dispatching
// functions call them only when UseAvx2() holds, and the averaging only for
// snapshots that SuitsAvx2Averaging.
#pragma once

#include "motion.h"
#include "pixel_format.h"
#include "texture.h"
#include "trig.h"

namespace rollimar {

// Blocks of at most this many pixels keep every channel sum below 2^23
// (128 * 65535 < 2^23), the range in which the AVX2 averaging's float
// division is exact.
inline constexpr int32_t kAvx2MaxAveragingBlock = 128;

// Pixels in the largest averaging block of this snapshot: its widest block
// column times its tallest block row.
int32_t LargestAveragingBlock(const SnapshotView& snapshot);

// True when the AVX2 averaging gives exactly the portable texels for this
// snapshot: no block without pixels (at least 512 x 256) and no block beyond
// kAvx2MaxAveragingBlock pixels (larger than a 5K screen's).
bool SuitsAvx2Averaging(const SnapshotView& snapshot);

// Only where CpuHasAvx2() holds. A build without AVX2 code runs the portable
// paths here.
void DrawRotozoomAvx2(const Texture& texture, const TrigTables& tables, const MotionState& motion,
                      const FrameView& frame);
void AverageTextureAvx2(const SnapshotView& snapshot, Texture& texture);

}  // namespace rollimar
