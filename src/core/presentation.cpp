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

// Gives, for each destination pixel on one axis, the source pixel it shows. A negative destLength
// yields an empty table, as zero does. Composing a frame then needs only lookups.
std::vector<int32_t> StretchMap(int32_t sourceLength, int32_t destLength) {
  std::vector<int32_t> map(static_cast<std::size_t>(std::max(destLength, 0)));
  for (int32_t dest = 0; dest < destLength; ++dest) map[dest] = EnlargedSourceIndex(dest, sourceLength, destLength);
  return map;
}

// Frame pixels x0 .. x0 + count - 1 of one frame row in the screen's format,
// stored at `out` (which need not be aligned: a screen's rows may not be).
template <typename Out>
void ConvertRow(const PresentationSetup& setup, const uint8_t* in, int32_t x0, int32_t count, uint8_t* out) {
  // A count of zero writes nothing; Place relies on this when no column of the frame is on the
  // screen.
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = x0 + i;
    uint32_t value;
    if (setup.frameFormat == PixelFormat::pf8bit) {
      const uint8_t index = in[x];
      // On a palette screen the index passes through without a lookup, so the colours are those of
      // the screen's own palette.
      value = setup.screenFormat == ScreenFormat::Index8   ? index
              : setup.screenFormat == ScreenFormat::Rgb565 ? Rgb565FromXrgb(setup.palette[index])
                                                           : setup.palette[index];
    } else {
      uint16_t pixel;
      std::memcpy(&pixel, in + 2 * static_cast<std::ptrdiff_t>(x), sizeof pixel);
      // For example, the 5-6-5 pixel 0xF800 becomes 0x00FF0000, since red 31 widens to 248 | 7 =
      // 255. An Index8 screen would lose the high byte here, which is why RequireShowable refuses
      // that pairing beforehand.
      value = setup.screenFormat == ScreenFormat::Xrgb8888 ? Xrgb8888From565(pixel) : pixel;
    }
    const Out pixel = static_cast<Out>(value);
    std::memcpy(out + i * sizeof(Out), &pixel, sizeof pixel);
  }
}

template <typename Out>
void Stretch(const PresentationSetup& setup, const std::vector<int32_t>& columns, const std::vector<int32_t>& rows,
             const FrameView& frame, const ScreenView& screen) {
  // Holds one frame row already in the screen's format, so the palette or 5-6-5 conversion is paid
  // per frame pixel and not per screen pixel.
  std::vector<Out> line(static_cast<std::size_t>(frame.width));
  const std::size_t rowBytes = columns.size() * sizeof(Out);
  // No frame row is -1, so the first screen row is always converted and the copy below never reads
  // above the picture.
  int32_t shownRow = -1;
  for (int32_t y = 0; y < screen.height; ++y) {
    uint8_t* const out = screen.pixels + y * screen.stride;
    // Comparing with the row just above is enough, because enlarging places the repeats of a frame
    // row next to each other. rows is read up to screen.height, so the picture must not be taller
    // than the setup the table was made for.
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
  const PixelRect shown{left, top, frame.width, frame.height};
  // With no last frame given, all of the surroundings are cleared on every call, so nothing of an
  // earlier placement remains.
  for (const PixelRect& black : BlackAround(std::nullopt, shown, screen.width, screen.height)) {
    for (int32_t y = black.top; y < black.top + black.height; ++y) {
      // Zero bytes are black in both true-colour formats; on a palette screen they are index 0,
      // which shows whatever colour that entry holds.
      std::memset(screen.pixels + y * screen.stride + black.left * std::ptrdiff_t{sizeof(Out)}, 0,
                  static_cast<std::size_t>(black.width) * sizeof(Out));
    }
  }
  const int32_t x0 = std::clamp(left, 0, screen.width);
  // Using x0 as the lower bound keeps the count from going negative. With left = -10, a frame 100
  // wide and a screen 80 wide, x0 = 0 and x1 = 80, and the copy starts at frame column 10. With
  // left = 100, both are 80 and nothing is copied.
  const int32_t x1 = std::clamp(left + frame.width, x0, screen.width);
  const int32_t y0 = std::clamp(top, 0, screen.height);
  const int32_t y1 = std::clamp(top + frame.height, y0, screen.height);
  for (int32_t y = y0; y < y1; ++y) {
    ConvertRow<Out>(setup, frame.pixels + (y - top) * frame.stride, x0 - left, x1 - x0,
                    screen.pixels + y * screen.stride + x0 * std::ptrdiff_t{sizeof(Out)});
  }
}

// The constructor calls this once, so Compose can go without the check; ConvertFrame has no such
// state and checks on each call.
void RequireShowable(const PresentationSetup& setup) {
  if (setup.frameFormat == PixelFormat::pf16bit && setup.screenFormat == ScreenFormat::Index8) {
    throw std::invalid_argument("a 16-bit frame cannot be shown on a palette screen");
  }
}

// Converts 1:1 into the top-left corner with no clipping: the screen view must be at least as
// large as the frame.
template <typename Out>
void ConvertAt(const PresentationSetup& setup, const FrameView& frame, const ScreenView& screen) {
  for (int32_t y = 0; y < frame.height; ++y) {
    ConvertRow<Out>(setup, frame.pixels + y * frame.stride, 0, frame.width, screen.pixels + y * screen.stride);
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

// Splits what cut leaves of area into at most four pieces that do not overlap: full-width strips
// above and below, then left and right pieces within the rows both share. For an area of 100 x 80
// at (0, 0) and a cut of 30 x 40 at (10, 20), they are 100 x 20 at (0, 0), 100 x 20 at (0, 60), 10
// x 40 at (0, 20) and 60 x 40 at (40, 20).
std::vector<PixelRect> AreaOutside(const PixelRect& area, const PixelRect& cut) {
  std::vector<PixelRect> pieces;
  const auto add = [&](int32_t left, int32_t top, int32_t width, int32_t height) {
    // Sizes come out zero or negative where the cut reaches or passes an edge of the area; those
    // pieces are dropped here, so the calls below need no tests of their own.
    if (width > 0 && height > 0) pieces.push_back(PixelRect{left, top, width, height});
  };
  const int32_t areaRight = area.left + area.width;
  const int32_t areaBottom = area.top + area.height;
  const int32_t cutRight = cut.left + cut.width;
  const int32_t cutBottom = cut.top + cut.height;
  // The min and max limit the strips to the area when the cut misses it: a cut wholly below makes
  // this strip the whole area, and one wholly above makes the next strip the whole area.
  add(area.left, area.top, area.width, std::min(cut.top, areaBottom) - area.top);
  const int32_t belowTop = std::max(cutBottom, area.top);
  add(area.left, belowTop, area.width, areaBottom - belowTop);
  const int32_t bandTop = std::max(area.top, cut.top);
  const int32_t bandBottom = std::min(areaBottom, cutBottom);
  if (bandBottom > bandTop) {
    add(area.left, bandTop, std::min(cut.left, areaRight) - area.left, bandBottom - bandTop);
    const int32_t rightStart = std::max(cutRight, area.left);
    add(rightStart, bandTop, areaRight - rightStart, bandBottom - bandTop);
  }
  return pieces;
}

// Given the last frame, only the part it covered and the new one does not is returned. A 100 x 50
// frame moving from (0, 0) to (3, 0) leaves one piece, 3 x 50 at (0, 0). This holds only if the
// rest of the window is already black.
std::vector<PixelRect> BlackAround(const std::optional<PixelRect>& last, const PixelRect& now, int32_t windowWidth,
                                   int32_t windowHeight) {
  const PixelRect window{0, 0, windowWidth, windowHeight};
  if (!last) return AreaOutside(window, now);
  // Only what lies on the window: a frame may reach past its edge.
  std::vector<PixelRect> pieces;
  for (const PixelRect& piece : AreaOutside(*last, now)) {
    const int32_t left = std::max(piece.left, 0);
    const int32_t top = std::max(piece.top, 0);
    const int32_t right = std::min(piece.left + piece.width, windowWidth);
    const int32_t bottom = std::min(piece.top + piece.height, windowHeight);
    if (right > left && bottom > top) pieces.push_back(PixelRect{left, top, right - left, bottom - top});
  }
  return pieces;
}

void ConvertFrame(const PresentationSetup& setup, const FrameView& frame, const ScreenView& screen) {
  RequireShowable(setup);
  switch (setup.screenFormat) {
    case ScreenFormat::Xrgb8888: ConvertAt<uint32_t>(setup, frame, screen); return;
    case ScreenFormat::Rgb565: ConvertAt<uint16_t>(setup, frame, screen); return;
    case ScreenFormat::Index8: ConvertAt<uint8_t>(setup, frame, screen); return;
  }
}

ScreenComposer::ScreenComposer(const PresentationSetup& setup) : setup_(setup) {
  RequireShowable(setup);
  if (!setup.stretched) return;
  // The enlarger writes 32-bit pixels only, so other screen formats, and sizes CanEnlarge
  // declines, fall through to the lookup tables.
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

// The way is fixed at construction: placement matters only when unstretched, and a stretched frame
// and screen must have the sizes given in the setup.
void ScreenComposer::Compose(const FrameView& frame, const FramePlacement& placement, const ScreenView& screen) {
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
