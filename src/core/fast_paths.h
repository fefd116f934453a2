// The CPU-specific implementations behind DrawRotozoom and AverageTexture.
// Each gives exactly the result of its portable counterpart; the dispatching
// functions call them only when UseAvx2() holds.
#pragma once

#include "motion.h"
#include "pixel_format.h"
#include "texture.h"
#include "trig.h"

namespace rollimar {

#if ROLLIMAR_HAVE_AVX2
void DrawRotozoomAvx2(const Texture& texture, const TrigTables& tables, const MotionState& motion,
                      const FrameView& frame);
void AverageTextureAvx2(const SnapshotView& snapshot, Texture& texture);
#endif

}  // namespace rollimar
