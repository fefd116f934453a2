// What the road trial measures and knows on Windows: the process's CPU time
// (its cost clock) and the conditions of this session and of the Direct3D
// presenter it would take.
#pragma once

#include <cstdint>

#include "road_trial.h"

namespace rollimar {

class D3DPresenter;

TrialConditions TrialConditionsFor(const D3DPresenter& presenter);

// The process's CPU time so far (all its threads, the driver's included),
// in 100 ns, and the clock's resolution (the scheduler's tick).
uint64_t ProcessCpuTime();
inline constexpr uint64_t kProcessCpuTimeResolution = 156'250;

}  // namespace rollimar
