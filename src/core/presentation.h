// How a frame reaches the screen: stretched over the whole window through the
// enlarging map, or at its own size at the motion's place with black around
// it, converted to the screen's pixel format on the way (a palette frame's
// indices go through its palette). Every shell and the headless renderer show
// frames through this one model.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "enlarge.h"
#include "geometry.h"
#include "pixel_format.h"

namespace rollimar {

// Pixel formats of a screen picture, rows top-down.
enum class ScreenFormat {
  Xrgb8888,  // 32-bit 0x00RRGGBB (24- and 32-bit true colour)
  Rgb565,    // 16-bit 5-6-5
  Index8,    // 8-bit palette indices, the frame's palette realized on the screen
};

constexpr int32_t ScreenBytesPerPixel(ScreenFormat format) {
  return format == ScreenFormat::Xrgb8888 ? 4 : format == ScreenFormat::Rgb565 ? 2 : 1;
}

// Writable view of a screen picture (or of the part a shell shows).
struct ScreenView {
  uint8_t* pixels = nullptr;
  std::ptrdiff_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;
  ScreenFormat format = ScreenFormat::Xrgb8888;
};

// 0x00RRGGBB of the 256 entries a pf8bit frame's indices stand for.
using XrgbPalette = std::array<uint32_t, 256>;

// Where one frame goes on the window: stretched over all of it, or at its
// own size with its top-left corner at (left, top), which may lie partly off
// the window when the window is smaller than the frame.
struct FramePlacement {
  bool stretched = true;
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;  // the window's size when stretched, else the frame's
  int32_t height = 0;
};

// The parts of `area` that `cut` does not cover: at most four rectangles
// (the rows above and below `cut`, then the pieces left and right of it in
// its rows), none empty.
std::vector<PixelRect> AreaOutside(const PixelRect& area, const PixelRect& cut);

// The black around a frame shown at its own size at `now` on a window of
// this size: everything but the frame when nothing is shown yet (`last`
// empty), else what the last frame covered and this one does not. Every
// shell blackens exactly these; the rest of the window is black already.
std::vector<PixelRect> BlackAround(const std::optional<PixelRect>& last, const PixelRect& now, int32_t windowWidth,
                                   int32_t windowHeight);

// What one monitor shows: the frame at `placement`, in the monitor's own
// coordinates, or nothing but the window's black (`black`).
struct MonitorShow {
  MonitorRect monitor;
  bool black = false;
  FramePlacement placement;
};

struct PresentationSetup {
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  PixelFormat frameFormat = PixelFormat::pf16bit;
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  ScreenFormat screenFormat = ScreenFormat::Xrgb8888;
  bool stretched = true;
  // What a pf8bit frame's indices show on an Xrgb8888 or Rgb565 screen.
  XrgbPalette palette{};
};

// The frame at its own size in the screen's format of `setup` (its palette
// for a pf8bit frame), into the top-left corner of `screen`, which is at
// least the frame's size: the picture a shell moves into a window or hands
// to the server to enlarge.
void ConvertFrame(const PresentationSetup& setup, const FrameView& frame, const ScreenView& screen);

// The maps of one frame size, screen size and pair of formats, made once.
// A pf16bit frame cannot be shown on an Index8 screen (the saver works in
// palette indices on such a screen).
class ScreenComposer {
 public:
  explicit ScreenComposer(const PresentationSetup& setup);

  const PresentationSetup& Setup() const noexcept { return setup_; }

  // Writes every pixel of `screen` (the planned size and format): the frame
  // stretched over it, or at `placement` (left, top) with black everywhere
  // else. The placement comes from SaverRun::Placement().
  void Compose(const FrameView& frame, const FramePlacement& placement, const ScreenView& screen);

 private:
  PresentationSetup setup_;
  // The enlarger for a frame stretched over an Xrgb8888 screen no smaller
  // than it; the general maps for every other case.
  std::optional<FrameEnlarger> enlarger_;
  std::vector<int32_t> columns_;
  std::vector<int32_t> rows_;
};

}  // namespace rollimar
