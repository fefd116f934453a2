// Run-time choice of the fast pixel paths: what the CPU offers, the
// environment switch ROLLIMAR_DISABLE_AVX2=1 that forces the portable paths
// in a whole process (read once at start), and a switch that tests and
// benchmarks use to run the portable path on any machine.
#pragma once

namespace rollimar {

// True when this build carries the AVX2 paths and the CPU and the operating
// system support AVX2 (detected once).
bool CpuHasAvx2();

// True when the environment held ROLLIMAR_DISABLE_AVX2=1 at start.
bool Avx2DisabledByEnvironment();

// True when the dispatching functions should take the AVX2 paths: the CPU
// has AVX2 and they have been turned off neither by the environment nor by
// AllowAvx2.
bool UseAvx2();

// Turns the AVX2 paths off (false) or back on where the CPU has them (true).
// Turning them on never selects them on a CPU without AVX2, nor against the
// environment switch.
void AllowAvx2(bool allowed);

}  // namespace rollimar
