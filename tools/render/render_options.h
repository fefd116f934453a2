// Command line of rollimar-render: what to read, how the saver is set up
// (screen, frame width, colour depth, resampling, random seed) and what to write.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pixel_format.h"

namespace rollimar {

// How a frame is written out.
enum class OutputView {
  FullScreen,  // the frame stretched over the whole screen
  Windowed,    // the frame at its own size at (WinX, WinY) on a black screen
  FrameSize,   // the frame by itself
};

struct RenderOptions {
  bool help = false;
  std::string desktop;
  std::string outDir;
  std::string tracePath;  // empty: no trace
  int32_t frames = 60;
  uint32_t seed = 1;
  int32_t screenWidth = 0;  // 0 x 0: the picture's own size
  int32_t screenHeight = 0;
  int32_t frameWidth = 400;
  bool resample = true;
  PixelFormat format = PixelFormat::pf16bit;
  OutputView view = OutputView::FullScreen;
  // One line for each given setting that had to be limited or stepped, for
  // standard error.
  std::vector<std::string> notes;
};

inline constexpr int32_t kMaxFrames = 100000;
inline constexpr int32_t kMaxScreenSide = 16384;

// Parses the arguments after the program name. Throws ToolError with
// kExitUsage for an unknown option, a bad or missing value, or a missing
// --desktop / --out (unless --help was given). A --width outside its limits
// or off its step is no error: it is taken as the stored setting would be,
// with a note.
RenderOptions ParseOptions(std::span<const std::string_view> args);

// The usage text printed by --help and after a usage error.
std::string UsageText();

}  // namespace rollimar
