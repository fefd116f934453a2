// Bitmap over a DIB section, checked through GDI itself: rows run top-down,
// ScanLine steps by the padded stride, pf16bit is 5-6-5 with its masks seen
// by the core, and a pf8bit bitmap keeps its colours after the bitmap whose
// palette it copied is gone.
#include "bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace rollimar {
namespace {

PaletteEntries Ramp() {
  PaletteEntries entries{};
  for (int i = 0; i < kPaletteSize; ++i) {
    entries[i] = PALETTEENTRY{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
  }
  return entries;
}

TEST(BitmapTest, SixteenBitRowsAreTopDownAndFiveSixFive) {
  struct Case {
    int32_t width;
    std::ptrdiff_t stride;
  };
  for (const Case c : {Case{1, 4}, Case{3, 8}, Case{4, 8}, Case{400, 800}}) {
    SCOPED_TRACE(c.width);
    Bitmap bitmap(c.width, 5, PixelFormat::pf16bit);
    EXPECT_EQ(bitmap.Stride(), c.stride);
    EXPECT_EQ(bitmap.ScanLine(1) - bitmap.ScanLine(0), c.stride);

    const uint16_t red = 0xF800;
    const uint16_t blue = 0x001F;
    std::memcpy(bitmap.ScanLine(0), &red, 2);
    std::memcpy(bitmap.ScanLine(4) + 2 * (c.width - 1), &blue, 2);
    // GetPixel widens the 5-bit channels; systems differ in the low bits.
    const COLORREF top = ::GetPixel(bitmap.Dc(), 0, 0);
    EXPECT_GE(GetRValue(top), 0xF8);
    EXPECT_EQ(top & 0xFFFF00, 0u);
    const COLORREF bottom = ::GetPixel(bitmap.Dc(), c.width - 1, 4);
    EXPECT_GE(GetBValue(bottom), 0xF8);
    EXPECT_EQ(bottom & 0x00FFFF, 0u);

    const SnapshotView view = bitmap.Snapshot();
    EXPECT_EQ(view.redMask, 0xF800);
    EXPECT_EQ(view.greenMask, 0x07E0);
    EXPECT_EQ(view.blueMask, 0x001F);
    EXPECT_EQ(view.stride, c.stride);
    EXPECT_EQ(view.format, PixelFormat::pf16bit);
  }
}

TEST(BitmapTest, GdiDrawingIsVisibleThroughTheView) {
  Bitmap bitmap(8, 4, PixelFormat::pf16bit);
  const RECT all{0, 0, 8, 4};
  ::FillRect(bitmap.Dc(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::BitBlt(bitmap.Dc(), 0, 0, 8, 4, nullptr, 0, 0, BLACKNESS);
  ::SetPixelV(bitmap.Dc(), 7, 3, RGB(0, 255, 0));
  const FrameView view = bitmap.View();
  uint16_t last = 0;
  std::memcpy(&last, view.pixels + 3 * view.stride + 14, 2);
  uint16_t first = 1;
  std::memcpy(&first, view.pixels, 2);
  EXPECT_EQ(first, 0x0000);
  EXPECT_EQ(last, 0x07E0);
}

TEST(BitmapTest, EightBitCopyKeepsItsPaletteWhenTheSourceGoes) {
  const PaletteEntries ramp = Ramp();
  std::optional<Bitmap> source;
  source.emplace(16, 2, PixelFormat::pf8bit, ramp);
  ASSERT_NE(source->Palette(), nullptr);
  Bitmap copy(4, 2, PixelFormat::pf8bit, source->PaletteColours());
  source.reset();

  const PaletteEntries kept = copy.PaletteColours();
  EXPECT_EQ(std::memcmp(kept.data(), ramp.data(), sizeof ramp), 0);

  // Index 200 of the colour table is the ramp's entry 200.
  copy.ScanLine(1)[3] = 200;
  EXPECT_EQ(::GetPixel(copy.Dc(), 3, 1), RGB(200, 55, 100));

  // BLACKNESS writes index 0 into an 8-bit frame.
  ::BitBlt(copy.Dc(), 0, 0, 4, 2, nullptr, 0, 0, BLACKNESS);
  EXPECT_EQ(copy.View().pixels[copy.Stride() + 3], 0);
  EXPECT_EQ(copy.Snapshot().format, PixelFormat::pf8bit);
}

TEST(BitmapTest, SixteenBitHasNoPalette) {
  const Bitmap bitmap(4, 4, PixelFormat::pf16bit, Ramp());
  EXPECT_EQ(bitmap.Palette(), nullptr);
}

}  // namespace
}  // namespace rollimar
