// Run-time choice of the fast pixel paths: what the CPU offers, and a switch
// that tests and benchmarks use to run the portable path on any machine.
#pragma once

namespace rollimar {

// True when this build carries the AVX2 paths and the CPU and the operating
// system support AVX2 (detected once).
bool CpuHasAvx2();

// True when the dispatching functions should take the AVX2 paths: the CPU
// has AVX2 and they have not been turned off.
bool UseAvx2();

// Turns the AVX2 paths off (false) or back on where the CPU has them (true).
// Turning them on never selects them on a CPU without AVX2.
void AllowAvx2(bool allowed);

}  // namespace rollimar
