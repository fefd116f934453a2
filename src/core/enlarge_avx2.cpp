// Enlarging with AVX2. Gives exactly the pixels of EnlargePortable: the same
// colour conversion, sixteen pixels at a time, and the column map applied
// eight screen columns at a time as one permutation of eight neighbouring
// frame pixels.
#include <immintrin.h>

#include <cassert>
#include <cstring>
#include <utility>

#include "enlarge.h"
#include "enlarge_rows.h"

#define ROLLIMAR_AVX2_FN __attribute__((target("avx2")))

namespace rollimar {

namespace {

constexpr int32_t kLanes = 8;

// Blocks of eight screen pixels worked out before they are stored: 128
// bytes, two whole cache lines of an aligned screen row.
constexpr std::size_t kGroup = 4;

// Xrgb8888From565 of eight pixels in 32-bit lanes.
ROLLIMAR_AVX2_FN inline __m256i Xrgb8888From565x8(__m256i pixels) {
  const __m256i red = _mm256_srli_epi32(pixels, 11);
  const __m256i green = _mm256_and_si256(_mm256_srli_epi32(pixels, 5), _mm256_set1_epi32(0x3F));
  const __m256i blue = _mm256_and_si256(pixels, _mm256_set1_epi32(0x1F));
  const __m256i red8 = _mm256_or_si256(_mm256_slli_epi32(red, 3), _mm256_srli_epi32(red, 2));
  const __m256i green8 = _mm256_or_si256(_mm256_slli_epi32(green, 2), _mm256_srli_epi32(green, 4));
  const __m256i blue8 = _mm256_or_si256(_mm256_slli_epi32(blue, 3), _mm256_srli_epi32(blue, 2));
  return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(red8, 16), _mm256_slli_epi32(green8, 8)), blue8);
}

// Xrgb8888From565 of sixteen pixels in 16-bit lanes, whose 64-bit quarters
// come in the order 0, 2, 1, 3: pixels 0 to 7 into `low`, 8 to 15 into
// `high`. (v << 3) | (v >> 2) of a 5-bit v is (v * 33) >> 2, and
// (v << 2) | (v >> 4) of a 6-bit v is (v * 65) >> 4: each the high half of
// the product of the field, moved to the top of its word, and a constant.
ROLLIMAR_AVX2_FN inline void Xrgb8888From565x16(__m256i pixels, __m256i& low, __m256i& high) {
  const __m256i fiveBits = _mm256_set1_epi16(33 * 8);
  const __m256i red =
      _mm256_mulhi_epu16(_mm256_and_si256(pixels, _mm256_set1_epi16(static_cast<int16_t>(0xF800))), fiveBits);
  const __m256i green =
      _mm256_mulhi_epu16(_mm256_and_si256(pixels, _mm256_set1_epi16(0x07E0)), _mm256_set1_epi16(65 * 128));
  const __m256i blue = _mm256_mulhi_epu16(_mm256_slli_epi16(pixels, 11), fiveBits);
  const __m256i greenBlue = _mm256_or_si256(_mm256_slli_epi16(green, 8), blue);
  low = _mm256_unpacklo_epi16(greenBlue, red);
  high = _mm256_unpackhi_epi16(greenBlue, red);
}

// A frame row on its way into XRGB, 5-6-5 pixels or (kIndices) palette
// indices, sixteen pixels a step. The plain stores of one frame row take
// steps of the next one's conversion between their pieces: converted whole
// between two runs of screen rows, a frame row waits behind the stores that
// fill the CPU's store queue instead of running beside them. Only pointers
// and counts, so that it stays in registers through the stores.
template <bool kIndices>
class RowConversion {
 public:
  static constexpr int32_t kStep = 2 * kLanes;

  RowConversion() = default;  // nothing to convert
  RowConversion(const uint8_t* in, int32_t width, const uint32_t* palette, uint32_t* out)
      : in_(in), out_(out), palette_(palette), steps_(width / kStep), rest_(width % kStep) {}

  // The next sixteen pixels, where that many are left.
  ROLLIMAR_AVX2_FN void Step() {
    if (steps_ == 0) return;
    if constexpr (kIndices) {
      for (int32_t k = 0; k < kStep; ++k) out_[k] = palette_[in_[k]];
    } else {
      __m256i low, high;
      Xrgb8888From565x16(_mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in_)), 0xD8), low,
                         high);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out_), low);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out_ + kLanes), high);
    }
    in_ += kStep * kInBytes;
    out_ += kStep;
    --steps_;
  }

  // Every pixel not converted yet.
  ROLLIMAR_AVX2_FN void Finish() {
    while (steps_ > 0) Step();
    int32_t x = 0;
    if constexpr (kIndices) {
      for (; x < rest_; ++x) out_[x] = palette_[in_[x]];
    } else {
      if (rest_ >= kLanes) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in_));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out_), Xrgb8888From565x8(_mm256_cvtepu16_epi32(words)));
        x = kLanes;
      }
      for (; x < rest_; ++x) {
        uint16_t pixel;
        std::memcpy(&pixel, in_ + 2 * x, sizeof pixel);
        out_[x] = Xrgb8888From565(pixel);
      }
    }
  }

 private:
  static constexpr int32_t kInBytes = kIndices ? 1 : 2;

  const uint8_t* in_ = nullptr;
  uint32_t* out_ = nullptr;
  const uint32_t* palette_ = nullptr;
  int32_t steps_ = 0;  // whole steps left
  int32_t rest_ = 0;   // pixels after them
};

// The eight screen pixels of a block: the eight frame pixels from its first
// column on, rearranged by its column offsets.
ROLLIMAR_AVX2_FN inline __m256i SpreadBlock(const uint32_t* converted, int32_t first, const uint64_t& offsets) {
  const __m256i near = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(converted + first));
  const __m256i lanes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&offsets)));
  return _mm256_permutevar8x32_epi32(near, lanes);
}

// The column map as the AVX2 path reads it (see FrameEnlarger).
struct ColumnBlocks {
  const int32_t* columns;
  const int32_t* firsts;
  const uint64_t* offsets;
  std::size_t count;  // whole blocks of eight screen columns
  std::size_t width;  // screen columns
};

// The enlarged row of `converted`, whole, into `wide`.
ROLLIMAR_AVX2_FN inline void SpreadRow(const uint32_t* converted, const ColumnBlocks& blocks, uint32_t* wide) {
  for (std::size_t b = 0; b < blocks.count; ++b) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(wide + kLanes * b),
                        SpreadBlock(converted, blocks.firsts[b], blocks.offsets[b]));
  }
  for (std::size_t x = kLanes * blocks.count; x < blocks.width; ++x) wide[x] = converted[blocks.columns[x]];
}

// The enlarged row of `converted` stored to `rows` screen rows from `top` on,
// `stride` bytes apart: a group of blocks at a time, held in registers, with
// a step of `next` after each group (taken and given back by value, so that
// it stays in registers past the stores). Where `warm` is given (the screen row
// stored after these, before a string move), the lines under each group's
// place in it are fetched as the group is stored: plain stores to lines that
// are not in the cache wait for them to be read.
template <class Conversion>
ROLLIMAR_AVX2_FN inline Conversion StoreRowsPlain(const uint32_t* converted, const ColumnBlocks& blocks, uint8_t* top,
                                                  int32_t rows, std::ptrdiff_t stride, Conversion next,
                                                  const uint8_t* warm) {
  std::size_t b = 0;
  for (; b + kGroup <= blocks.count; b += kGroup) {
    __m256i spread[kGroup];
    for (std::size_t k = 0; k < kGroup; ++k) {
      spread[k] = SpreadBlock(converted, blocks.firsts[b + k], blocks.offsets[b + k]);
    }
    uint8_t* out = top + sizeof(__m256i) * b;
    for (int32_t r = 0; r < rows; ++r, out += stride) {
      for (std::size_t k = 0; k < kGroup; ++k) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + sizeof(__m256i) * k), spread[k]);
      }
    }
    if (warm != nullptr) {
      const char* const line = reinterpret_cast<const char*>(warm + sizeof(__m256i) * b);
      _mm_prefetch(line, _MM_HINT_T0);
      _mm_prefetch(line + 64, _MM_HINT_T0);
    }
    next.Step();
  }
  for (; b < blocks.count; ++b) {
    const __m256i spread = SpreadBlock(converted, blocks.firsts[b], blocks.offsets[b]);
    uint8_t* out = top + sizeof(__m256i) * b;
    for (int32_t r = 0; r < rows; ++r, out += stride) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), spread);
  }
  for (std::size_t x = kLanes * blocks.count; x < blocks.width; ++x) {
    const uint32_t pixel = converted[blocks.columns[x]];
    uint8_t* out = top + sizeof pixel * x;
    for (int32_t r = 0; r < rows; ++r, out += stride) std::memcpy(out, &pixel, sizeof pixel);
  }
  return next;
}

// Stores one enlarged row to a screen row past the cache: plain pixels up
// to the row's first 32-byte boundary, streaming stores from there, plain
// pixels after the last whole vector.
ROLLIMAR_AVX2_FN inline void StreamRow(const uint32_t* wide, std::size_t width, uint8_t* out) {
  std::size_t x = (32 - (reinterpret_cast<uintptr_t>(out) & 31)) / 4 % kLanes;
  if (x > width) x = width;
  std::memcpy(out, wide, x * sizeof(uint32_t));
  for (; x + kLanes <= width; x += kLanes) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + 4 * x),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wide + x)));
  }
  std::memcpy(out + 4 * x, wide + x, (width - x) * sizeof(uint32_t));
}

// What the enlarging of one frame over one screen works with.
struct EnlargeJob {
  const FrameView& frame;
  const XrgbView& screen;
  ScreenStores stores;
  const int32_t* rows;  // the frame row of each screen row
  ColumnBlocks blocks;
  const uint32_t* palette;  // pf8bit frames
  uint32_t* present;        // the frame row being stored, in XRGB
  uint32_t* following;      // the next one
  uint32_t* wide;           // one enlarged row, for whole-row copies
};

// The screen rows, a run of rows that show the same frame row at a time,
// with the stores `job.stores` says.
template <bool kIndices>
ROLLIMAR_AVX2_FN void EnlargeRows(const EnlargeJob& job) {
  // Copies, because the vector stores could alias the job.
  const FrameView frame = job.frame;
  const int32_t* const rows = job.rows;
  const ColumnBlocks blocks = job.blocks;
  uint8_t* const pixels = job.screen.pixels;
  const int32_t height = job.screen.height;
  const std::ptrdiff_t stride = job.screen.stride;
  const uint32_t* const palette = job.palette;
  uint32_t* const wide = job.wide;
  const std::size_t rowBytes = blocks.width * sizeof(uint32_t);
  const ScreenStores stores = job.stores;
  uint32_t* present = job.present;
  uint32_t* following = job.following;
  const auto conversion = [&](int32_t frameRow, uint32_t* out) {
    return RowConversion<kIndices>(frame.pixels + frameRow * frame.stride, frame.width, palette, out);
  };

  conversion(rows[0], present).Finish();
  for (int32_t y = 0; y < height;) {
    const int32_t shown = rows[y];
    int32_t end = y + 1;
    while (end < height && rows[end] == shown) ++end;
    // The frame row of the screen rows after these, converted along the way.
    RowConversion<kIndices> next = end < height ? conversion(rows[end], following) : RowConversion<kIndices>();

    uint8_t* const top = pixels + y * stride;
    const int32_t count = end - y;
    if (stores == ScreenStores::kPlain) {
      next = StoreRowsPlain(present, blocks, top, count, stride, next, nullptr);
    } else if (stores == ScreenStores::kString && stride == static_cast<std::ptrdiff_t>(rowBytes)) {
      // The first row with plain stores, fetching the lines of the next
      // first row meanwhile; the others by one string move.
      next = StoreRowsPlain(present, blocks, top, 1, stride, next, end < height ? top + count * stride : nullptr);
      RepeatFirstRow(top, rowBytes, count);
    } else {
      // The whole enlarged row once, then copied to every screen row.
      SpreadRow(present, blocks, wide);
      uint8_t* out = top;
      for (int32_t r = 0; r < count; ++r, out += stride) {
        if (stores == ScreenStores::kString) {
          MoveForward(out, reinterpret_cast<const uint8_t*>(wide), rowBytes);
        } else {
          StreamRow(wide, blocks.width, out);
        }
      }
    }
    next.Finish();
    std::swap(present, following);
    y = end;
  }
  if (stores == ScreenStores::kStreaming) _mm_sfence();
}

}  // namespace

ROLLIMAR_AVX2_FN void FrameEnlarger::EnlargeAvx2(const FrameView& frame, const XrgbView& screen) {
  EnlargeAvx2(frame, screen, stores_);
}

ROLLIMAR_AVX2_FN void FrameEnlarger::EnlargeAvx2(const FrameView& frame, const XrgbView& screen, ScreenStores stores) {
  assert(static_cast<std::size_t>(frame.width) + kLanes - 1 == sourceRow_.size() &&
         static_cast<std::size_t>(screen.width) == columns_.size() &&
         static_cast<std::size_t>(screen.height) == rows_.size());
  assert(frame.format != PixelFormat::pf8bit || palette_.size() == 256);
  // Locals, because the vector stores could alias any member.
  const EnlargeJob job{frame,
                       screen,
                       stores,
                       rows_.data(),
                       {columns_.data(), blockFirst_.data(), blockOffsets_.data(), blockFirst_.size(), columns_.size()},
                       palette_.data(),
                       sourceRow_.data(),
                       nextRow_.data(),
                       WideRow()};
  if (frame.format == PixelFormat::pf8bit) {
    EnlargeRows<true>(job);
  } else {
    EnlargeRows<false>(job);
  }
}

}  // namespace rollimar
