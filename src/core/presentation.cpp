// The presentation of a frame on a screen picture. Enlarging over a
// true-colour screen is FrameEnlarger's; every other stretch takes, for each
// screen pixel, the frame pixel EnlargedSourceIndex names on either axis;
// each frame row is converted to the screen's format once and screen rows
// showing the same frame row again are copies of the one above.
#include "presentation.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace rollimar {

namespace {

std::vector<int32_t> StretchMap(int32_t sourceLength, int32_t destLength) {
  std::vector<int32_t> map(static_cast<std::size_t>(std::max(destLength, 0)));
  for (int32_t dest = 0; dest < destLength; ++dest) map[dest] = EnlargedSourceIndex(dest, sourceLength, destLength);
  return map;
}

constexpr uint16_t Rgb565FromXrgb(uint32_t pixel) {
  return static_cast<uint16_t>(((pixel >> 19) & 0x1Fu) << 11 | ((pixel >> 10) & 0x3Fu) << 5 | ((pixel >> 3) & 0x1Fu));
}

// Frame pixels x0 .. x0 + count - 1 of one frame row in the screen's format,
// stored at `out` (which need not be aligned: a screen's rows may not be).
template <typename Out>
void ConvertRow(const PresentationSetup& setup, const uint8_t* in, int32_t x0, int32_t count, uint8_t* out) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = x0 + i;
    uint32_t value;
    if (setup.frameFormat == PixelFormat::pf8bit) {
      const uint8_t index = in[x];
      value = setup.screenFormat == ScreenFormat::Index8   ? index
              : setup.screenFormat == ScreenFormat::Rgb565 ? Rgb565FromXrgb(setup.palette[index])
                                                           : setup.palette[index];
    } else {
      uint16_t pixel;
      std::memcpy(&pixel, in + 2 * static_cast<std::ptrdiff_t>(x), sizeof pixel);
      value = setup.screenFormat == ScreenFormat::Xrgb8888 ? Xrgb8888From565(pixel) : pixel;
    }
    const Out pixel = static_cast<Out>(value);
    std::memcpy(out + i * sizeof(Out), &pixel, sizeof pixel);
  }
}

template <typename Out>
void Stretch(const PresentationSetup& setup, const std::vector<int32_t>& columns, const std::vector<int32_t>& rows,
             const FrameView& frame, const ScreenView& screen) {
  std::vector<Out> line(static_cast<std::size_t>(frame.width));
  const std::size_t rowBytes = columns.size() * sizeof(Out);
  int32_t shownRow = -1;
  for (int32_t y = 0; y < screen.height; ++y) {
    uint8_t* const out = screen.pixels + y * screen.stride;
    if (rows[y] == shownRow) {
      std::memmove(out, out - screen.stride, rowBytes);
      continue;
    }
    shownRow = rows[y];
    ConvertRow<Out>(setup, frame.pixels + shownRow * frame.stride, 0, frame.width,
                    reinterpret_cast<uint8_t*>(line.data()));
    for (std::size_t x = 0; x < columns.size(); ++x) {
      std::memcpy(out + x * sizeof(Out), &line[columns[x]], sizeof(Out));
    }
  }
}

// The frame at (left, top), clipped to the screen, black everywhere else.
template <typename Out>
void Place(const PresentationSetup& setup, const FrameView& frame, int32_t left, int32_t top,
           const ScreenView& screen) {
  const int32_t x0 = std::clamp(left, 0, screen.width);
  const int32_t x1 = std::clamp(left + frame.width, x0, screen.width);
  const int32_t y0 = std::clamp(top, 0, screen.height);
  const int32_t y1 = std::clamp(top + frame.height, y0, screen.height);
  const std::size_t rowBytes = static_cast<std::size_t>(screen.width) * sizeof(Out);
  for (int32_t y = 0; y < screen.height; ++y) {
    uint8_t* const out = screen.pixels + y * screen.stride;
    if (y < y0 || y >= y1) {
      std::memset(out, 0, rowBytes);
      continue;
    }
    std::memset(out, 0, static_cast<std::size_t>(x0) * sizeof(Out));
    ConvertRow<Out>(setup, frame.pixels + (y - top) * frame.stride, x0 - left, x1 - x0, out + x0 * sizeof(Out));
    std::memset(out + x1 * sizeof(Out), 0, static_cast<std::size_t>(screen.width - x1) * sizeof(Out));
  }
}

template <typename Out>
void PresentAs(const PresentationSetup& setup, const std::vector<int32_t>& columns, const std::vector<int32_t>& rows,
               const FrameView& frame, const FramePlacement& placement, const ScreenView& screen) {
  if (setup.stretched) {
    Stretch<Out>(setup, columns, rows, frame, screen);
  } else {
    Place<Out>(setup, frame, placement.left, placement.top, screen);
  }
}

}  // namespace

FramePresenter::FramePresenter(const PresentationSetup& setup) : setup_(setup) {
  if (setup.frameFormat == PixelFormat::pf16bit && setup.screenFormat == ScreenFormat::Index8) {
    throw std::invalid_argument("a 16-bit frame cannot be shown on a palette screen");
  }
  if (!setup.stretched) return;
  if (setup.screenFormat == ScreenFormat::Xrgb8888 &&
      CanEnlarge(setup.frameWidth, setup.frameHeight, setup.screenWidth, setup.screenHeight)) {
    enlarger_.emplace(setup.frameWidth, setup.frameHeight, setup.screenWidth, setup.screenHeight,
                      setup.frameFormat == PixelFormat::pf8bit ? std::span<const uint32_t>(setup.palette)
                                                               : std::span<const uint32_t>());
    return;
  }
  columns_ = StretchMap(setup.frameWidth, setup.screenWidth);
  rows_ = StretchMap(setup.frameHeight, setup.screenHeight);
}

void FramePresenter::Present(const FrameView& frame, const FramePlacement& placement, const ScreenView& screen) {
  if (enlarger_) {
    enlarger_->Enlarge(frame, XrgbView{screen.pixels, screen.stride, screen.width, screen.height});
    return;
  }
  switch (setup_.screenFormat) {
    case ScreenFormat::Xrgb8888: PresentAs<uint32_t>(setup_, columns_, rows_, frame, placement, screen); return;
    case ScreenFormat::Rgb565: PresentAs<uint16_t>(setup_, columns_, rows_, frame, placement, screen); return;
    case ScreenFormat::Index8: PresentAs<uint8_t>(setup_, columns_, rows_, frame, placement, screen); return;
  }
}

}  // namespace rollimar
