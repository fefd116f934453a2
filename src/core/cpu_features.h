// Run-time choice of the fast pixel paths: what the CPU offers, and which of
// it the dispatching pixel functions may use. The program's entry decides
// that once (from its run environment); the core reads no environment.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rollimar {

// The features the dispatching pixel functions can take, as a mask.
enum CpuFeature : uint32_t {
  kCpuAvx2 = 1u << 0,
};
inline constexpr uint32_t kNoCpuFeatures = 0;

// The features this build carries code for and the CPU and the operating
// system support (detected once).
uint32_t DetectedCpuFeatures();

// The features the dispatching functions use from now on, in the whole
// process: `mask` as far as the CPU has them. Until the first call, every
// detected feature. A program calls it at its entry; a test may switch
// between the paths.
void UseCpuFeatures(uint32_t mask);

// True when this build carries the AVX2 paths and the CPU and the operating
// system support AVX2.
bool CpuHasAvx2();

// True when the dispatching functions take the AVX2 paths.
bool UseAvx2();

// The size in bytes of the largest data cache this CPU's cores report (the
// last level, as one core sees it), read once; 0 where it is not known.
std::size_t LastLevelCacheBytes();

// True when the CPU says its string moves are fast (the ERMS bit); false
// where it is not known.
bool CpuHasFastStrings();

}  // namespace rollimar
