// The digit glyphs, a row of five bits each (the highest bit leftmost).
#include "figure_font.h"

#include <array>
#include <cstdint>

namespace rollimar::wayland {

namespace {

constexpr int32_t kGlyphWidth = 5;
constexpr int32_t kGlyphHeight = 7;
constexpr int32_t kPad = 1;

constexpr std::array<std::array<uint8_t, kGlyphHeight>, 10> kDigits = {{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
}};

}  // namespace

FigureMask RasterizeFigure(const std::string& text) {
  FigureMask mask;
  const auto count = static_cast<int32_t>(text.size());
  mask.width = 2 * kPad + count * (kGlyphWidth + 1) - (count > 0 ? 1 : 0);
  mask.height = 2 * kPad + kGlyphHeight;
  mask.ink.assign(static_cast<std::size_t>(mask.width) * mask.height, 0);
  for (int32_t i = 0; i < count; ++i) {
    const char c = text[static_cast<std::size_t>(i)];
    if (c < '0' || c > '9') continue;
    const auto& glyph = kDigits[static_cast<std::size_t>(c - '0')];
    for (int32_t y = 0; y < kGlyphHeight; ++y) {
      for (int32_t x = 0; x < kGlyphWidth; ++x) {
        if ((glyph[static_cast<std::size_t>(y)] >> (kGlyphWidth - 1 - x) & 1) == 0) continue;
        const int32_t left = kPad + i * (kGlyphWidth + 1) + x;
        mask.ink[static_cast<std::size_t>((kPad + y) * mask.width + left)] = 1;
      }
    }
  }
  return mask;
}

}  // namespace rollimar::wayland
