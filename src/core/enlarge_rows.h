// The row copies both enlarging paths share for ScreenStores::kString.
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

// Copies the row of `width` pixels at `row` to `rows` screen rows from `top`
// on, `stride` bytes apart. Where those rows lie back to back, the first
// row is copied and one overlapping move repeats it over the others: a
// single long move, with the rows it reads just written.
inline void CopyRowToRows(const uint32_t* row, std::size_t width, uint8_t* top, int32_t rows, std::ptrdiff_t stride) {
  const std::size_t bytes = width * sizeof(uint32_t);
  MoveForward(top, reinterpret_cast<const uint8_t*>(row), bytes);
#if defined(__x86_64__) || defined(__i386__)
  if (stride == static_cast<std::ptrdiff_t>(bytes)) {
    if (rows > 1) MoveForward(top + bytes, top, (static_cast<std::size_t>(rows) - 1) * bytes);
    return;
  }
#endif
  uint8_t* out = top;
  for (int32_t r = 1; r < rows; ++r) {
    out += stride;
    MoveForward(out, reinterpret_cast<const uint8_t*>(row), bytes);
  }
}

}  // namespace rollimar
