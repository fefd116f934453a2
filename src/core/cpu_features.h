// Run-time choice of the fast pixel paths: what the CPU offers, and the
// environment switch ROLLIMAR_DISABLE_AVX2=1 that forces the portable paths
// in a whole process (read once at start).
#pragma once

namespace rollimar {

// True when this build carries the AVX2 paths and the CPU and the operating
// system support AVX2 (detected once).
bool CpuHasAvx2();

// True when the environment held ROLLIMAR_DISABLE_AVX2=1 at start.
bool Avx2DisabledByEnvironment();

// True when the dispatching functions take the AVX2 paths: the CPU has AVX2
// and the environment has not turned them off.
bool UseAvx2();

}  // namespace rollimar
