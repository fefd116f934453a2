// CPU feature detection for the dispatching pixel functions. Only x86 builds
// carry AVX2 code; everywhere else the portable paths are the only ones.
#include "cpu_features.h"

#include <cstdlib>
#include <cstring>

namespace rollimar {

namespace {

bool ReadDisableSwitch() {
  const char* value = std::getenv("ROLLIMAR_DISABLE_AVX2");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// Read once, when the program starts.
const bool disabledByEnvironment = ReadDisableSwitch();

bool DetectAvx2() {
#if ROLLIMAR_HAVE_AVX2
  // Checks the CPUID bit and that the OS saves the YMM registers (XCR0).
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace

bool CpuHasAvx2() {
  static const bool detected = DetectAvx2();
  return detected;
}

bool Avx2DisabledByEnvironment() { return disabledByEnvironment; }

bool UseAvx2() { return !disabledByEnvironment && CpuHasAvx2(); }

}  // namespace rollimar
