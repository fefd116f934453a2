// The enlarging itself: each frame row is converted to XRGB once, spread over
// the screen row through the column map, and screen rows that show the same
// frame row again are copies of the one above.
#include "enlarge.h"

#include <cassert>
#include <cstring>

namespace rollimar {

namespace {

std::vector<int32_t> EnlargeMap(int32_t sourceLength, int32_t destLength) {
  std::vector<int32_t> map(static_cast<std::size_t>(destLength));
  for (int32_t dest = 0; dest < destLength; ++dest) map[dest] = EnlargedSourceIndex(dest, sourceLength, destLength);
  return map;
}

}  // namespace

FrameEnlarger::FrameEnlarger(int32_t frameWidth, int32_t frameHeight, int32_t screenWidth, int32_t screenHeight)
    : columns_(EnlargeMap(frameWidth, screenWidth)),
      rows_(EnlargeMap(frameHeight, screenHeight)),
      sourceRow_(static_cast<std::size_t>(frameWidth)) {
  assert(CanEnlarge(frameWidth, frameHeight, screenWidth, screenHeight));
}

void FrameEnlarger::Enlarge(const FrameView& frame, const XrgbView& screen) {
  assert(frame.format == PixelFormat::pf16bit);
  assert(static_cast<std::size_t>(frame.width) == sourceRow_.size() &&
         static_cast<std::size_t>(screen.width) == columns_.size() &&
         static_cast<std::size_t>(screen.height) == rows_.size());
  const std::size_t rowBytes = columns_.size() * sizeof(uint32_t);
  int32_t shownRow = -1;
  for (int32_t y = 0; y < screen.height; ++y) {
    uint8_t* const out = screen.pixels + y * screen.stride;
    if (rows_[y] == shownRow) {
      std::memcpy(out, out - screen.stride, rowBytes);
      continue;
    }
    shownRow = rows_[y];
    const uint8_t* const in = frame.pixels + shownRow * frame.stride;
    for (std::size_t x = 0; x < sourceRow_.size(); ++x) {
      uint16_t pixel;
      std::memcpy(&pixel, in + 2 * x, sizeof pixel);
      sourceRow_[x] = Xrgb8888From565(pixel);
    }
    for (std::size_t x = 0; x < columns_.size(); ++x) {
      const uint32_t pixel = sourceRow_[columns_[x]];
      std::memcpy(out + 4 * x, &pixel, sizeof pixel);
    }
  }
}

}  // namespace rollimar
