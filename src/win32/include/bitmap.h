// Bitmap: a device-independent bitmap section in one of the saver's pixel
// formats (8-bit with a colour table and palette, or 16-bit 5-6-5), rows
// top-down, with a memory DC to draw on and views of its pixels for the core;
// XrgbBitmap: the same in the 32-bit format of a true-colour screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "enlarge.h"
#include "handles.h"
#include "pixel_format.h"

namespace rollimar {

inline constexpr int kPaletteSize = 256;
using PaletteEntries = std::array<PALETTEENTRY, kPaletteSize>;

class Bitmap {
 public:
  // A pf8bit bitmap takes its colour table from `palette` and keeps a palette
  // of its own with the same entries; a pf16bit bitmap ignores it.
  Bitmap(int32_t width, int32_t height, PixelFormat format, std::span<const PALETTEENTRY> palette = {});

  int32_t Width() const noexcept { return width_; }
  int32_t Height() const noexcept { return height_; }
  PixelFormat Format() const noexcept { return format_; }
  std::ptrdiff_t Stride() const noexcept { return stride_; }

  // The memory DC with the bitmap selected and, in pf8bit, its palette
  // selected and realized.
  HDC Dc() const noexcept { return dc_.get(); }
  HBITMAP Handle() const noexcept { return bitmap_.get(); }
  // Null for pf16bit.
  HPALETTE Palette() const noexcept { return palette_.get(); }
  PaletteEntries PaletteColours() const;

  // Row y from the top. Drawing still pending on the DC is finished first.
  uint8_t* ScanLine(int32_t y);

  FrameView View();
  // The colour masks come from the DIB section itself.
  SnapshotView Snapshot() const;

 private:
  int32_t width_;
  int32_t height_;
  PixelFormat format_;
  std::ptrdiff_t stride_;
  uint8_t* bits_ = nullptr;
  // Destroyed in reverse: the selections are undone, then the DC goes, then
  // the bitmap and the palette it used.
  UniquePalette palette_;
  UniqueBitmap bitmap_;
  UniqueMemoryDc dc_;
  SelectedObject selectedBitmap_;
  SelectedPalette selectedPalette_;
};

// A 32-bit DIB section (0x00RRGGBB, rows top-down) with its memory DC: a
// picture already in a true-colour screen's format, which BitBlt shows with
// a plain copy.
class XrgbBitmap {
 public:
  XrgbBitmap(int32_t width, int32_t height);

  int32_t Width() const noexcept { return width_; }
  int32_t Height() const noexcept { return height_; }
  HDC Dc() const noexcept { return dc_.get(); }

  // Drawing still pending on the DC is finished first.
  XrgbView View();

 private:
  int32_t width_;
  int32_t height_;
  uint8_t* bits_ = nullptr;
  UniqueBitmap bitmap_;
  UniqueMemoryDc dc_;
  SelectedObject selectedBitmap_;
};

}  // namespace rollimar
