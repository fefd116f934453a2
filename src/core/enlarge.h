// Nearest-pixel enlarging of a 16-bit 5-6-5 frame (or of an 8-bit frame of
// palette indices) into a 32-bit XRGB buffer the size of the screen: the same
// picture the system's StretchBlt gives when it enlarges, so the shell can
// show the result with a plain copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pixel_format.h"

namespace rollimar {

// Writable view of 32-bit pixels 0x00RRGGBB, rows top-down.
struct XrgbView {
  uint8_t* pixels = nullptr;
  std::ptrdiff_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The source pixel that destination pixel `dest` shows when `sourceLength`
// pixels are enlarged to `destLength`: the one whose span holds the centre of
// the destination pixel, the lower one where the centre lies on a border.
constexpr int32_t EnlargedSourceIndex(int32_t dest, int32_t sourceLength, int32_t destLength) {
  const int64_t twiceCentre = (2 * static_cast<int64_t>(dest) + 1) * sourceLength;
  return static_cast<int32_t>((twiceCentre - 1) / (2 * static_cast<int64_t>(destLength)));
}

// True when a frame of this size can be enlarged over the screen: not empty
// and not larger than the screen in either direction (a shrinking StretchBlt
// mixes pixels, which this does not copy).
constexpr bool CanEnlarge(int32_t frameWidth, int32_t frameHeight, int32_t screenWidth, int32_t screenHeight) {
  return frameWidth > 0 && frameHeight > 0 && frameWidth <= screenWidth && frameHeight <= screenHeight;
}

// How the enlarging writes the screen buffer.
enum class ScreenStores {
  // Vector stores through the cache, each piece of an enlarged row held in
  // registers and stored to every screen row that shows it. Fastest while
  // the buffer stays in the cache; beyond it, each line is read from memory
  // before it is written.
  kPlain,
  // Where the screen rows lie back to back (as in the saver's buffers): the
  // first screen row that shows a frame row stored as kPlain does (the AVX2
  // path fetching the lines of the next such row meanwhile), the others by
  // one string move that repeats it; elsewhere the enlarged row made once
  // and copied to each screen row by a string move. CPUs with fast strings
  // write the whole lines of a long move without reading them first, and
  // keep them in the cache for the copy that follows.
  kString,
  // Each enlarged row made once, then stored to the screen rows past the
  // cache (non-temporal stores, a fence at the end): no line read, but every
  // line goes to memory and the next copy reads it back from there.
  kStreaming,
};

// The stores for a screen buffer of `screenBytes` on a CPU whose last-level
// cache holds `cacheBytes` (0: not known). Plain stores while the buffer
// takes at most half the cache (the other half holds the frame, the program
// and whatever else runs); a larger buffer is written with string moves
// where the CPU has fast strings, else with streaming stores.
constexpr ScreenStores ChooseScreenStores(std::size_t screenBytes, std::size_t cacheBytes, bool fastStrings) {
  if (cacheBytes == 0 || screenBytes <= cacheBytes / 2) return ScreenStores::kPlain;
  return fastStrings ? ScreenStores::kString : ScreenStores::kStreaming;
}

// The column and row maps of one frame size and one screen size, made once.
class FrameEnlarger {
 public:
  // Requires CanEnlarge(frameWidth, frameHeight, screenWidth, screenHeight).
  // `palette`: the 256 colours 0x00RRGGBB that a pf8bit frame's indices
  // show; not needed for pf16bit frames.
  FrameEnlarger(int32_t frameWidth, int32_t frameHeight, int32_t screenWidth, int32_t screenHeight,
                std::span<const uint32_t> palette = {});

  // Enlarges a frame of the planned size (pf16bit, or pf8bit where a palette
  // was given) over a screen buffer of the planned size, writing every screen
  // pixel once with the stores ChooseScreenStores gives for this CPU and the
  // buffer's size (Stores()): through the AVX2 path where UseAvx2() holds,
  // else through the portable one. Each frame row is converted once, and each
  // stretch of its enlarged row is worked out once and stored to all the
  // screen rows that show that frame row (or copied to them whole).
  void Enlarge(const FrameView& frame, const XrgbView& screen);

  // The portable path, on any CPU; the AVX2 path gives exactly its pixels,
  // and every kind of stores the same pixels.
  void EnlargePortable(const FrameView& frame, const XrgbView& screen);
  // The AVX2 path; only where CpuHasAvx2() holds. A build without AVX2 code
  // runs the portable path here.
  void EnlargeAvx2(const FrameView& frame, const XrgbView& screen);

  // The same with the given kind of stores instead of Stores(). The portable
  // path has no streaming stores: for kString and kStreaming it makes the
  // string moves where the rows lie back to back, and plain stores elsewhere.
  void EnlargePortable(const FrameView& frame, const XrgbView& screen, ScreenStores stores);
  void EnlargeAvx2(const FrameView& frame, const XrgbView& screen, ScreenStores stores);

  ScreenStores Stores() const { return stores_; }

 private:
  // Frame row `in` in XRGB into `out` through the palette (pf8bit).
  void ConvertIndexRow(const uint8_t* in, int32_t width, uint32_t* out) const;
  // wideRow_ from its first 64-byte boundary on.
  uint32_t* WideRow();

  std::vector<uint32_t> palette_;
  std::vector<int32_t> columns_;
  std::vector<int32_t> rows_;
  // One frame row in XRGB, with slack after it for whole-vector loads; the
  // AVX2 path converts the next frame row into nextRow_ while it stores this
  // one, and the two take turns.
  std::vector<uint32_t> sourceRow_;
  std::vector<uint32_t> nextRow_;
  // The column map in blocks of eight screen columns: the first frame column
  // of each block, and the eight columns' offsets from it (one byte each;
  // enlarging moves on by at most one frame column per screen column).
  std::vector<int32_t> blockFirst_;
  std::vector<uint64_t> blockOffsets_;
  // One enlarged row for the stores that copy whole rows, with slack before
  // it to start on a 64-byte boundary, as an aligned screen row does.
  std::vector<uint32_t> wideRow_;
  ScreenStores stores_;
};

}  // namespace rollimar
