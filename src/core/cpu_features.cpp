// CPU feature detection for the dispatching pixel functions. Only x86 builds
// carry AVX2 code; everywhere else the portable paths are the only ones.
#include "cpu_features.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define ROLLIMAR_HAVE_CPUID 1
#endif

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

#if ROLLIMAR_HAVE_CPUID
// The largest data or unified cache a leaf of deterministic cache parameters
// lists (leaf 4 on Intel, 0x8000001D on AMD): its size as one core sees it,
// whereas the older AMD leaf 0x80000006 gives the whole package's L3 in some
// virtual machines.
std::size_t LargestListedCache(unsigned leaf) {
  unsigned maxLeaf = __get_cpuid_max(leaf & 0x80000000u, nullptr);
  if (maxLeaf < leaf) return 0;
  std::size_t largest = 0;
  for (unsigned index = 0; index < 16; ++index) {
    unsigned a, b, c, d;
    __cpuid_count(leaf, index, a, b, c, d);
    const unsigned type = a & 0x1F;
    if (type == 0) break;
    if (type == 2) continue;  // instructions only
    const std::size_t ways = (b >> 22) + 1, partitions = ((b >> 12) & 0x3FF) + 1, line = (b & 0xFFF) + 1;
    const std::size_t bytes = ways * partitions * line * (static_cast<std::size_t>(c) + 1);
    if (bytes > largest) largest = bytes;
  }
  return largest;
}

std::size_t DetectLastLevelCache() {
  unsigned a, b, c, d;
  if (__get_cpuid(0, &a, &b, &c, &d) == 0) return 0;
  const bool amd = b == 0x68747541u || b == 0x6F677948u;  // "Auth"enticAMD, "Hygo"nGenuine
  if (!amd) return LargestListedCache(4);
  // AMD: the cache topology leaf where the CPU has it (TOPOEXT), else L3
  // and L2 from the older leaf, in 512 KB and 1 KB units.
  if (__get_cpuid(0x80000001, &a, &b, &c, &d) != 0 && (c & (1u << 22)) != 0) {
    if (const std::size_t listed = LargestListedCache(0x8000001Du)) return listed;
  }
  if (__get_cpuid(0x80000006, &a, &b, &c, &d) == 0) return 0;
  const std::size_t l3 = static_cast<std::size_t>(d >> 18) * 512 * 1024;
  return l3 != 0 ? l3 : static_cast<std::size_t>(c >> 16) * 1024;
}

bool DetectFastStrings() {
  unsigned a, b, c, d;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, a, b, c, d);
  return (b & (1u << 9)) != 0;
}
#endif

}  // namespace

std::size_t LastLevelCacheBytes() {
#if ROLLIMAR_HAVE_CPUID
  static const std::size_t bytes = DetectLastLevelCache();
  return bytes;
#else
  return 0;
#endif
}

bool CpuHasFastStrings() {
#if ROLLIMAR_HAVE_CPUID
  static const bool fast = DetectFastStrings();
  return fast;
#else
  return false;
#endif
}

uint32_t DetectedCpuFeatures() {
  static const uint32_t detected = Detect();
  return detected;
}

void UseCpuFeatures(uint32_t mask) { InUse().store(mask & DetectedCpuFeatures(), std::memory_order_relaxed); }

bool CpuHasAvx2() { return (DetectedCpuFeatures() & kCpuAvx2) != 0; }

bool UseAvx2() { return (InUse().load(std::memory_order_relaxed) & kCpuAvx2) != 0; }

}  // namespace rollimar
