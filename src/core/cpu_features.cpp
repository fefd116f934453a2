// CPU feature detection for the dispatching pixel functions. Only x86 builds
// carry AVX2 code; everywhere else the portable paths are the only ones.
#include "cpu_features.h"

#include <atomic>

namespace rollimar {

namespace {

uint32_t Detect() {
#if ROLLIMAR_HAVE_AVX2
  // Checks the CPUID bit and that the OS saves the YMM registers (XCR0).
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? kCpuAvx2 : kNoCpuFeatures;
#else
  return kNoCpuFeatures;
#endif
}

// The features in use; every detected one until the program says otherwise.
std::atomic<uint32_t>& InUse() {
  static std::atomic<uint32_t> features{DetectedCpuFeatures()};
  return features;
}

}  // namespace

uint32_t DetectedCpuFeatures() {
  static const uint32_t detected = Detect();
  return detected;
}

void UseCpuFeatures(uint32_t mask) { InUse().store(mask & DetectedCpuFeatures(), std::memory_order_relaxed); }

bool CpuHasAvx2() { return (DetectedCpuFeatures() & kCpuAvx2) != 0; }

bool UseAvx2() { return (InUse().load(std::memory_order_relaxed) & kCpuAvx2) != 0; }

}  // namespace rollimar
