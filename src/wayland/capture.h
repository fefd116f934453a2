// The desktop picture the texture is built from: a screencopy of the first
// output (without the cursor) into wl_shm, decoded from the format the
// compositor offers, or a built-in picture where there is no screencopy or
// the copy fails. Also the copy of an output that the viewporter check
// compares with our own enlarging.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "connection.h"
#include "pixel_format.h"

namespace rollimar::wayland {

// Pixels owned by the snapshot, rows top-down, 5-6-5.
struct Snapshot {
  std::vector<uint8_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
  std::ptrdiff_t stride = 0;

  SnapshotView View() const { return SnapshotView{pixels.data(), stride, width, height, PixelFormat::pf16bit}; }
};

struct Desktop {
  Snapshot snapshot;
  // What the picture is, for --verbose: the output and the format copied.
  std::string source;
};

// An output's pixels as 0x00RRGGBB, rows top-down.
struct XrgbPicture {
  std::vector<uint32_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
};

// One copy of the output; nothing when the compositor has no screencopy,
// offers no format we read, or reports that the copy failed (`why` says
// which). Throws WaylandError when the connection fails meanwhile.
std::optional<XrgbPicture> CopyOutput(Connection& connection, const Output& output, std::string& why);

// The picture for the run: the first output's copy, else the built-in
// picture (said once on standard error, with the reason).
Desktop CaptureDesktop(Connection& connection);

// 0x00RRGGBB of one pixel of a wl_shm format we read; false for another.
bool DecodeRow(uint32_t format, const uint8_t* in, int32_t width, uint32_t* out);

// The built-in picture at a size.
Snapshot BuiltInPicture(int32_t width, int32_t height);

}  // namespace rollimar::wayland
