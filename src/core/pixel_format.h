// Pixel formats the saver works in, the conversions between 5-6-5 and 32-bit
// XRGB, and plain views over pixel memory, so the core can read a snapshot
// and write a frame without any platform object.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rollimar {

enum class PixelFormat {
  pf8bit,   // one byte per pixel, a palette index
  pf16bit,  // one 16-bit word per pixel, least significant byte first
};

constexpr int32_t BytesPerPixel(PixelFormat format) { return format == PixelFormat::pf8bit ? 1 : 2; }

// 0x00RRGGBB of a 5-6-5 pixel, the low bits of each channel filled from its
// high bits, as the system's DIB conversion fills them.
constexpr uint32_t Xrgb8888From565(uint16_t pixel) {
  const uint32_t red = pixel >> 11;
  const uint32_t green = (pixel >> 5) & 0x3Fu;
  const uint32_t blue = pixel & 0x1Fu;
  return ((red << 3 | red >> 2) << 16) | ((green << 2 | green >> 4) << 8) | (blue << 3 | blue >> 2);
}

// The 5-6-5 pixel of 0x00RRGGBB: the top bits of each channel, what a 16-bit
// copy of a true-colour screen keeps.
constexpr uint16_t Rgb565FromXrgb(uint32_t pixel) {
  return static_cast<uint16_t>(((pixel >> 8) & 0xF800u) | ((pixel >> 5) & 0x07E0u) | ((pixel >> 3) & 0x001Fu));
}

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
