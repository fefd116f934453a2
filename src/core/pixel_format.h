// Pixel formats the saver works in and plain views over pixel memory, so the
// core can read a snapshot and write a frame without any platform object.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rollimar {

enum class PixelFormat {
  pf8bit,   // one byte per pixel, a palette index
  pf16bit,  // one 16-bit word per pixel, least significant byte first
};

constexpr int32_t BytesPerPixel(PixelFormat format) { return format == PixelFormat::pf8bit ? 1 : 2; }

// Read-only view of the desktop snapshot. Row y starts at pixels + y * stride
// (stride in bytes, row 0 at the top).
struct SnapshotView {
  const uint8_t* pixels = nullptr;
  std::ptrdiff_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;
  PixelFormat format = PixelFormat::pf16bit;
  // Colour masks of a 16-bit snapshot (used by averaging).
  uint16_t redMask = 0xF800;
  uint16_t greenMask = 0x07E0;
  uint16_t blueMask = 0x001F;
};

// Writable view of a frame buffer, rows top-down as above.
struct FrameView {
  uint8_t* pixels = nullptr;
  std::ptrdiff_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;
  PixelFormat format = PixelFormat::pf16bit;
};

}  // namespace rollimar
