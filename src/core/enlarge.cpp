// The enlarging itself: the column and row maps and the kind of stores, chosen
// once, and the portable path, which works out the enlarged row a few dozen
// pixels at a time and stores each piece to every screen row showing that
// frame row, or works out the whole enlarged row and copies it.
#include "enlarge.h"

#include <cassert>
#include <cstring>

#include "cpu_features.h"
#include "enlarge_rows.h"

namespace rollimar {

namespace {

constexpr std::size_t kBlock = 8;

// Screen pixels worked out at a time by the portable path: 128 bytes, so a
// piece is two whole cache lines of an aligned screen row.
constexpr std::size_t kPiece = 32;

// Pixels before the wide row's first 64-byte boundary, at most.
constexpr std::size_t kWideSlack = 64 / sizeof(uint32_t) - 1;

std::vector<int32_t> EnlargeMap(int32_t sourceLength, int32_t destLength) {
  std::vector<int32_t> map(static_cast<std::size_t>(destLength));
  for (int32_t dest = 0; dest < destLength; ++dest) map[dest] = EnlargedSourceIndex(dest, sourceLength, destLength);
  return map;
}

// Stores `count` pixels of `piece` at `out` in `rows` rows `stride` apart.
template <std::size_t Count>
void StorePiece(const uint32_t* piece, std::size_t count, uint8_t* out, int32_t rows, std::ptrdiff_t stride) {
  const std::size_t bytes = (Count == 0 ? count : Count) * sizeof(uint32_t);
  for (int32_t r = 0; r < rows; ++r, out += stride) std::memcpy(out, piece, bytes);
}

}  // namespace

FrameEnlarger::FrameEnlarger(int32_t frameWidth, int32_t frameHeight, int32_t screenWidth, int32_t screenHeight,
                             std::span<const uint32_t> palette)
    : palette_(palette.begin(), palette.end()),
      columns_(EnlargeMap(frameWidth, screenWidth)),
      rows_(EnlargeMap(frameHeight, screenHeight)),
      sourceRow_(static_cast<std::size_t>(frameWidth) + kBlock - 1),
      nextRow_(sourceRow_.size()),
      wideRow_(static_cast<std::size_t>(screenWidth) + kWideSlack),
      stores_(ChooseScreenStores(
          static_cast<std::size_t>(screenWidth) * static_cast<std::size_t>(screenHeight) * sizeof(uint32_t),
          LastLevelCacheBytes(), CpuHasFastStrings())) {
  assert(CanEnlarge(frameWidth, frameHeight, screenWidth, screenHeight));
  assert(palette.empty() || palette.size() == 256);
  for (std::size_t x = 0; x + kBlock <= columns_.size(); x += kBlock) {
    uint64_t offsets = 0;
    for (std::size_t k = 0; k < kBlock; ++k) {
      offsets |= static_cast<uint64_t>(columns_[x + k] - columns_[x]) << (8 * k);
    }
    blockFirst_.push_back(columns_[x]);
    blockOffsets_.push_back(offsets);
  }
}

void FrameEnlarger::Enlarge(const FrameView& frame, const XrgbView& screen) {
#if ROLLIMAR_HAVE_AVX2
  if (UseAvx2()) {
    EnlargeAvx2(frame, screen);
    return;
  }
#endif
  EnlargePortable(frame, screen);
}

uint32_t* FrameEnlarger::WideRow() {
  const uintptr_t address = reinterpret_cast<uintptr_t>(wideRow_.data());
  return wideRow_.data() + (64 - address % 64) % 64 / sizeof(uint32_t);
}

void FrameEnlarger::ConvertIndexRow(const uint8_t* in, int32_t width, uint32_t* out) const {
  assert(palette_.size() == 256);
  const uint32_t* const palette = palette_.data();
  for (int32_t x = 0; x < width; ++x) out[x] = palette[in[x]];
}

void FrameEnlarger::EnlargePortable(const FrameView& frame, const XrgbView& screen) {
  EnlargePortable(frame, screen, stores_);
}

void FrameEnlarger::EnlargePortable(const FrameView& frame, const XrgbView& screen, ScreenStores stores) {
  assert(static_cast<std::size_t>(frame.width) + kBlock - 1 == sourceRow_.size() &&
         static_cast<std::size_t>(screen.width) == columns_.size() &&
         static_cast<std::size_t>(screen.height) == rows_.size());
  // Locals, because the byte-wise stores below could alias any member.
  const int32_t* const rows = rows_.data();
  const int32_t* const columns = columns_.data();
  uint32_t* const converted = sourceRow_.data();
  const int32_t frameWidth = frame.width;
  const std::size_t width = columns_.size();
  const int32_t height = screen.height;
  const std::ptrdiff_t stride = screen.stride;

  for (int32_t y = 0; y < height;) {
    const int32_t shown = rows[y];
    int32_t end = y + 1;
    while (end < height && rows[end] == shown) ++end;

    const uint8_t* const in = frame.pixels + shown * frame.stride;
    if (frame.format == PixelFormat::pf8bit) {
      ConvertIndexRow(in, frameWidth, converted);
    } else {
      for (int32_t x = 0; x < frameWidth; ++x) {
        uint16_t pixel;
        std::memcpy(&pixel, in + 2 * x, sizeof pixel);
        converted[x] = Xrgb8888From565(pixel);
      }
    }

    uint8_t* const top = screen.pixels + y * stride;
    // Rows back to back take string moves (for kString, and for kStreaming,
    // which this path has not): the first row is stored, the others copied.
    const bool copied = stores != ScreenStores::kPlain && stride == static_cast<std::ptrdiff_t>(width * 4);
    const int32_t stored = copied ? 1 : end - y;
    uint32_t piece[kPiece];
    std::size_t x = 0;
    for (; x + kPiece <= width; x += kPiece) {
      for (std::size_t k = 0; k < kPiece; ++k) piece[k] = converted[columns[x + k]];
      StorePiece<kPiece>(piece, kPiece, top + 4 * x, stored, stride);
    }
    const std::size_t rest = width - x;
    for (std::size_t k = 0; k < rest; ++k) piece[k] = converted[columns[x + k]];
    StorePiece<0>(piece, rest, top + 4 * x, stored, stride);
    if (copied) RepeatFirstRow(top, width * sizeof(uint32_t), end - y);
    y = end;
  }
}

#if !ROLLIMAR_HAVE_AVX2
// A build without AVX2 code: UseAvx2() never holds, and the AVX2 entry point
// is the portable path.
void FrameEnlarger::EnlargeAvx2(const FrameView& frame, const XrgbView& screen) { EnlargePortable(frame, screen); }
void FrameEnlarger::EnlargeAvx2(const FrameView& frame, const XrgbView& screen, ScreenStores stores) {
  EnlargePortable(frame, screen, stores);
}
#endif

}  // namespace rollimar
