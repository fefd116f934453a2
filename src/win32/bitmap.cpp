// Bitmap over a DIB section: creation in pf8bit (colour table from a palette)
// or pf16bit (BI_BITFIELDS 5-6-5), negative height for top-down rows, and the
// views the core draws into and reads from; XrgbBitmap in 32-bit BI_RGB.
#include "bitmap.h"

#include <algorithm>

#include "system_error.h"

namespace rollimar {

namespace {

// The three masks share no bit and together cover all 16: full red is 0xF800, full green 0x07E0,
// full blue 0x001F.
constexpr DWORD kRedMask = 0xF800;
constexpr DWORD kGreenMask = 0x07E0;
constexpr DWORD kBlueMask = 0x001F;

// BITMAPINFO with room for a full colour table (or the three masks).
struct DibInfo {
  BITMAPINFOHEADER header;
  // GDI reads what follows the header as colours or as masks, depending on the header's format
  // fields, so both start at the same offset.
  union {
    RGBQUAD colours[kPaletteSize];
    DWORD masks[3];
  };
};

// Rows of a DIB are padded to whole 32-bit words.
std::ptrdiff_t RowStride(int32_t width, PixelFormat format) {
  // Widened before the multiplication, then rounded up to a multiple of 4: 5 pixels in pf8bit take
  // 5 bytes and give 8, 4 pixels in pf16bit take 8 and stay 8.
  const std::ptrdiff_t bytes = static_cast<std::ptrdiff_t>(width) * BytesPerPixel(format);
  return (bytes + 3) & ~std::ptrdiff_t{3};
}

UniquePalette MakePalette(std::span<const PALETTEENTRY> entries) {
  // Laid out as LOGPALETTE, which declares just one entry, but with room for the whole table;
  // hence the cast below.
  struct {
    WORD version;
    WORD count;
    PALETTEENTRY entries[kPaletteSize];
  } logPalette{0x300, kPaletteSize, {}};
  // Surplus entries are dropped; after a short span the rest stay zero, which is black.
  std::copy_n(entries.begin(), std::min<std::size_t>(entries.size(), kPaletteSize), logPalette.entries);
  UniquePalette palette(::CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logPalette)));
  if (!palette) ThrowLastError();
  return palette;
}

}  // namespace

Bitmap::Bitmap(int32_t width, int32_t height, PixelFormat format, std::span<const PALETTEENTRY> palette)
    : width_(width), height_(height), format_(format), stride_(RowStride(width, format)) {
  DibInfo info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = width;
  info.header.biHeight = -height;
  info.header.biPlanes = 1;
  if (format == PixelFormat::pf8bit) {
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = kPaletteSize;
    for (std::size_t i = 0; i < palette.size() && i < kPaletteSize; ++i) {
      // Copied field by field because RGBQUAD starts with blue and PALETTEENTRY with red.
      info.colours[i] = RGBQUAD{palette[i].peBlue, palette[i].peGreen, palette[i].peRed, 0};
    }
    // Left empty for pf16bit, which the later tests of palette_ rely on.
    palette_ = MakePalette(palette);
  } else {
    info.header.biBitCount = 16;
    info.header.biCompression = BI_BITFIELDS;
    info.masks[0] = kRedMask;
    info.masks[1] = kGreenMask;
    info.masks[2] = kBlueMask;
  }

  void* bits = nullptr;
  bitmap_.reset(
      ::CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap_ || bits == nullptr) ThrowLastError();
  bits_ = static_cast<uint8_t*>(bits);

  dc_.reset(::CreateCompatibleDC(nullptr));
  if (!dc_) ThrowLastError();
  // A new memory DC holds a one-pixel monochrome bitmap; drawing reaches the section's pixels only
  // once it is selected.
  selectedBitmap_ = SelectedObject(dc_.get(), bitmap_.get());
  if (palette_) {
    selectedPalette_ = SelectedPalette(dc_.get(), palette_.get());
    ::RealizePalette(dc_.get());
  }
}

// Without a palette (pf16bit) the entries come back all zero.
PaletteEntries Bitmap::PaletteColours() const {
  PaletteEntries entries{};
  if (palette_) ::GetPaletteEntries(palette_.get(), 0, kPaletteSize, entries.data());
  return entries;
}

// GDI batches drawing calls, so they are flushed before the pixels are touched directly; after
// further GDI drawing, flush again. The row number is not checked.
uint8_t* Bitmap::ScanLine(int32_t y) {
  ::GdiFlush();
  return bits_ + static_cast<std::ptrdiff_t>(y) * stride_;
}

FrameView Bitmap::View() {
  ::GdiFlush();
  return FrameView{bits_, stride_, width_, height_, format_};
}

SnapshotView Bitmap::Snapshot() const {
  ::GdiFlush();
  SnapshotView view{bits_, stride_, width_, height_, format_};
  if (format_ == PixelFormat::pf16bit) {
    DIBSECTION section{};
    // Reads the masks back from the section itself; if the query fails, the view keeps its initial
    // masks.
    if (::GetObjectW(bitmap_.get(), sizeof section, &section) == sizeof section) {
      view.redMask = static_cast<uint16_t>(section.dsBitfields[0]);
      view.greenMask = static_cast<uint16_t>(section.dsBitfields[1]);
      view.blueMask = static_cast<uint16_t>(section.dsBitfields[2]);
    }
  }
  return view;
}

XrgbBitmap::XrgbBitmap(int32_t width, int32_t height) : width_(width), height_(height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_.reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap_ || bits == nullptr) ThrowLastError();
  bits_ = static_cast<uint8_t*>(bits);
  dc_.reset(::CreateCompatibleDC(nullptr));
  if (!dc_) ThrowLastError();
  selectedBitmap_ = SelectedObject(dc_.get(), bitmap_.get());
}

XrgbView XrgbBitmap::View() {
  ::GdiFlush();
  // Rows of 4-byte pixels need no padding: 5 pixels are 20 bytes.
  return XrgbView{bits_, static_cast<std::ptrdiff_t>(width_) * 4, width_, height_};
}

}  // namespace rollimar
