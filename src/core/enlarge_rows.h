// The string moves both enlarging paths make for ScreenStores::kString.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rollimar {

// Copies `bytes` bytes forward, from the lowest address up: one string move
// on x86, where the CPU writes whole cache lines of a long move without
// reading them first and the bytes of an overlapping move repeat what the
// move wrote a distance before; memcpy elsewhere (no overlap allowed there).
inline void MoveForward(uint8_t* out, const uint8_t* in, std::size_t bytes) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("rep movsb" : "+D"(out), "+S"(in), "+c"(bytes) : : "memory");
#else
  std::memcpy(out, in, bytes);
#endif
}

// Repeats the first of `rows` rows of `bytes` bytes that lie back to back
// over the others: one overlapping string move on x86, whose source is the
// row it has just written, a copy per row elsewhere.
inline void RepeatFirstRow(uint8_t* top, std::size_t bytes, int32_t rows) {
  if (rows < 2) return;
#if defined(__x86_64__) || defined(__i386__)
  MoveForward(top + bytes, top, (static_cast<std::size_t>(rows) - 1) * bytes);
#else
  for (int32_t r = 1; r < rows; ++r) std::memcpy(top + r * bytes, top, bytes);
#endif
}

}  // namespace rollimar
