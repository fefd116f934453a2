// PixelBuffer: a picture in memory the way the core meets them, with padding
// after every row but the last (so a write past a row shows in the padding,
// and the last row ends the allocation, so a read or write past the picture
// is one the sanitizers report), optionally starting some bytes into its
// memory (off an alignment). Filled beforehand, with noise or a value, so
// that what a writer must leave alone can be compared too. Views of it serve
// as a frame, a snapshot or a screen picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "enlarge.h"
#include "pixel_format.h"
#include "presentation.h"

namespace rollimar {

class PixelBuffer {
 public:
  // Pixels of `pixelSize` bytes (1, 2 or 4), `padBytes` after each row,
  // `offset` bytes before the first pixel; every byte 0.
  PixelBuffer(int32_t width, int32_t height, int32_t pixelSize, int32_t padBytes = 0, std::size_t offset = 0)
      : width_(width),
        height_(height),
        pixelSize_(pixelSize),
        stride_(std::ptrdiff_t{width} * pixelSize + padBytes),
        offset_(offset),
        bytes_(offset + (height > 0 ? static_cast<std::size_t>(stride_) * (height - 1) +
                                          static_cast<std::size_t>(width) * pixelSize
                                    : 0)) {}
  PixelBuffer(int32_t width, int32_t height, PixelFormat format, int32_t padBytes = 0)
      : PixelBuffer(width, height, BytesPerPixel(format), padBytes) {}
  PixelBuffer(int32_t width, int32_t height, ScreenFormat format, int32_t padBytes = 0, std::size_t offset = 0)
      : PixelBuffer(width, height, ScreenBytesPerPixel(format), padBytes, offset) {}

  // The same, every byte noise.
  static PixelBuffer Noise(int32_t width, int32_t height, int32_t pixelSize, int32_t padBytes, std::mt19937& random,
                           std::size_t offset = 0) {
    PixelBuffer buffer(width, height, pixelSize, padBytes, offset);
    buffer.FillNoise(random);
    return buffer;
  }

  int32_t Width() const noexcept { return width_; }
  int32_t Height() const noexcept { return height_; }
  std::ptrdiff_t Stride() const noexcept { return stride_; }
  uint8_t* Pixels() noexcept { return bytes_.data() + offset_; }
  const uint8_t* Pixels() const noexcept { return bytes_.data() + offset_; }
  std::vector<uint8_t>& Bytes() noexcept { return bytes_; }
  const std::vector<uint8_t>& Bytes() const noexcept { return bytes_; }

  // Every byte, padding and lead-in too.
  void FillNoise(std::mt19937& random) {
    for (uint8_t& byte : bytes_) byte = static_cast<uint8_t>(random());
  }
  // Every pixel place, padding included, holds `value`.
  void Fill(uint32_t value) {
    for (std::size_t i = offset_; i + pixelSize_ <= bytes_.size(); i += pixelSize_) {
      std::memcpy(&bytes_[i], &value, static_cast<std::size_t>(pixelSize_));
    }
  }

  uint32_t At(int32_t x, int32_t y) const {
    uint32_t value = 0;
    std::memcpy(&value, Pixels() + y * stride_ + std::ptrdiff_t{x} * pixelSize_, static_cast<std::size_t>(pixelSize_));
    return value;
  }
  void Set(int32_t x, int32_t y, uint32_t value) {
    std::memcpy(Pixels() + y * stride_ + std::ptrdiff_t{x} * pixelSize_, &value, static_cast<std::size_t>(pixelSize_));
  }

  // True when every byte that is no pixel (the lead-in and the padding of
  // every row) is as in `before`.
  bool OutsideUnchanged(const PixelBuffer& before) const {
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * pixelSize_;
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
      const bool pixel = i >= offset_ && (i - offset_) % static_cast<std::size_t>(stride_) < rowBytes;
      if (!pixel && bytes_[i] != before.bytes_[i]) return false;
    }
    return true;
  }

  friend bool operator==(const PixelBuffer& a, const PixelBuffer& b) { return a.bytes_ == b.bytes_; }

  // A frame or snapshot of 1-byte pixels is pf8bit, of 2-byte ones pf16bit.
  FrameView Frame() {
    return FrameView{Pixels(), stride_, width_, height_, pixelSize_ == 1 ? PixelFormat::pf8bit : PixelFormat::pf16bit};
  }
  SnapshotView Snapshot() const {
    SnapshotView view;
    view.pixels = Pixels();
    view.stride = stride_;
    view.width = width_;
    view.height = height_;
    view.format = pixelSize_ == 1 ? PixelFormat::pf8bit : PixelFormat::pf16bit;
    return view;
  }
  ScreenView Screen() {
    return ScreenView{Pixels(), stride_, width_, height_,
                      pixelSize_ == 4   ? ScreenFormat::Xrgb8888
                      : pixelSize_ == 2 ? ScreenFormat::Rgb565
                                        : ScreenFormat::Index8};
  }
  XrgbView Xrgb() { return XrgbView{Pixels(), stride_, width_, height_}; }

 private:
  int32_t width_;
  int32_t height_;
  int32_t pixelSize_;
  std::ptrdiff_t stride_;
  std::size_t offset_;
  std::vector<uint8_t> bytes_;
};

}  // namespace rollimar
