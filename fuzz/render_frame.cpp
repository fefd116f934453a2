// Fuzz target: the renderer over fuzzed motion states and frames of 1..700 x
// 1..500 pixels at 8 and 16 bits, with strides at or above the row size over
// a buffer of exactly height * stride bytes. The fast pixel loop must equal
// the portable one and a slow reading of the mapping, leave every pixel
// outside its coverage alone, and RenderFrame must draw the state before its
// advance, black out the border and keep the motion state in its ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <sanitizer/asan_interface.h>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "motion.h"
#include "pixel_format.h"
#include "random_source.h"
#include "rotozoom.h"
#include "texture.h"
#include "trig.h"

namespace rollimar {
namespace {

// The tables must be 65536 sin and cos truncated; double precision gives them.
const TrigTables& Tables() {
  static const TrigTables tables = [] {
    const TrigTables filled = FillTrigTables();
    for (int i = 0; i < kAngleStepsPerTurn; ++i) {
      const double angle = i * 3.14159265358979323846 / 128.0;
      FUZZ_CHECK(filled.SinTable[i] == static_cast<int32_t>(std::trunc(65536.0 * std::sin(angle))), "SinTable[%d]", i);
      FUZZ_CHECK(filled.CosTable[i] == static_cast<int32_t>(std::trunc(65536.0 * std::cos(angle))), "CosTable[%d]", i);
    }
    return filled;
  }();
  return tables;
}

struct Frame {
  std::vector<uint8_t> bytes;  // exactly height * stride
  FrameView view;

  std::size_t PixelSize() const { return static_cast<std::size_t>(BytesPerPixel(view.format)); }
  uint32_t Pixel(int32_t y, int32_t x) const {
    const uint8_t* at = bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(view.stride) +
                        static_cast<std::size_t>(x) * PixelSize();
    if (PixelSize() == 1) return *at;
    uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
  }
};

Frame MakeFrame(int32_t width, int32_t height, PixelFormat format, std::size_t stride, uint32_t fill) {
  Frame frame;
  frame.bytes.resize(stride * static_cast<std::size_t>(height));
  fuzz::Xorshift32 random(fill);
  for (uint8_t& byte : frame.bytes) byte = static_cast<uint8_t>(random.Next() | 1u);  // never 0, so the border shows
  frame.view = FrameView{frame.bytes.data(), static_cast<std::ptrdiff_t>(stride), width, height, format};
  return frame;
}

// A frame sharing another's size and contents but with its own memory.
Frame CopyFrame(const Frame& other) {
  Frame frame;
  frame.bytes = other.bytes;
  frame.view = other.view;
  frame.view.pixels = frame.bytes.data();
  return frame;
}

uint32_t Wrap(int64_t value) { return static_cast<uint32_t>(static_cast<uint64_t>(value)); }
int32_t Signed(uint32_t value) { return static_cast<int32_t>(value); }
uint64_t PanShifted(int32_t pan) { return static_cast<uint64_t>(static_cast<uint32_t>(pan)) << 10; }

// The texel value that the mapping gives pixel (x, y), from the rules alone:
// the row start's sums, the z-scaling, the logical shift, the pan, then x + 1
// steps, everything modulo 2^32.
uint32_t ReferenceTexel(const Texture& texture, const MotionState& motion, const FrameView& frame, int32_t x,
                        int32_t y) {
  const int64_t s = Tables().SinTable[static_cast<std::size_t>(motion.Angle)];
  const int64_t c = Tables().CosTable[static_cast<std::size_t>(motion.Angle)];
  const uint64_t z = static_cast<uint32_t>(motion.Zoom);
  const int64_t w = frame.width;
  const int64_t v = y - frame.height / 2;
  const uint32_t rowDelta = Wrap(c * static_cast<int64_t>(z)) >> 7;
  const uint32_t colDelta = Wrap(-(s * static_cast<int64_t>(z))) >> 7;
  const uint32_t rowSum = Wrap(s * v - Signed(Wrap(c * w)) / 2);
  const uint32_t colSum = Wrap(Signed(Wrap(s * w)) / 2 + c * v);
  const uint32_t rowStart = (static_cast<uint32_t>(z * rowSum) >> 7) + static_cast<uint32_t>(PanShifted(motion.PanRow));
  const uint32_t colStart = (static_cast<uint32_t>(z * colSum) >> 7) + static_cast<uint32_t>(PanShifted(motion.PanCol));
  const uint32_t rowCoord = Wrap(rowStart + static_cast<int64_t>(x + 1) * rowDelta);
  const uint32_t colCoord = Wrap(colStart + static_cast<int64_t>(x + 1) * colDelta);
  const std::size_t index = ((rowCoord >> 17) & 255u) * 512u + ((colCoord >> 16) & 511u);
  return frame.format == PixelFormat::pf8bit ? texture.Data8()[index] : texture.Data16()[index];
}

bool Covered(const FrameView& frame, int32_t x, int32_t y) {
  return x < frame.width / 8 * 8 && y < frame.height / 2 * 2;
}

bool OnBorder(const FrameView& frame, int32_t x, int32_t y) {
  return x < 2 || y < 2 || x >= frame.width - 2 || y >= frame.height - 2;
}

// The drawn frame against the rules; untouched pixels and the bytes between
// rows must still hold what the frame held before.
void CheckDrawing(const Frame& drawn, const Frame& before, const Texture& texture, const MotionState& motion,
                  bool border) {
  const FrameView& frame = drawn.view;
  for (int32_t y = 0; y < frame.height; ++y) {
    for (int32_t x = 0; x < frame.width; ++x) {
      uint32_t expected = before.Pixel(y, x);
      if (Covered(frame, x, y)) expected = ReferenceTexel(texture, motion, frame, x, y);
      if (border && OnBorder(frame, x, y)) expected = 0;
      FUZZ_CHECK(drawn.Pixel(y, x) == expected,
                 "%dx%d %d-bit, Angle %d Zoom %d PanRow %d PanCol %d: pixel (%d, %d) is %X, expected %X", frame.width,
                 frame.height, frame.format == PixelFormat::pf8bit ? 8 : 16, motion.Angle, motion.Zoom, motion.PanRow,
                 motion.PanCol, x, y, drawn.Pixel(y, x), expected);
    }
    const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * drawn.PixelSize();
    const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.stride);
    const std::size_t padding = static_cast<std::size_t>(frame.stride) - rowBytes;
    FUZZ_CHECK(
        std::memcmp(drawn.bytes.data() + rowStart + rowBytes, before.bytes.data() + rowStart + rowBytes, padding) == 0,
        "row %d: the bytes after the row were written", y);
  }
}

// In 8-bit mode only the lower half of the texture storage may be read: the
// upper half is poisoned while this lives, so AddressSanitizer reports a read.
class LowerHalfOnly {
 public:
  LowerHalfOnly(const Texture& texture, PixelFormat format)
      : upper_(format == PixelFormat::pf8bit ? texture.Data8() + sizeof(Texture) / 2 : nullptr) {
    if (upper_) ASAN_POISON_MEMORY_REGION(upper_, sizeof(Texture) / 2);
  }
  ~LowerHalfOnly() {
    if (upper_) ASAN_UNPOISON_MEMORY_REGION(upper_, sizeof(Texture) / 2);
  }
  LowerHalfOnly(const LowerHalfOnly&) = delete;
  LowerHalfOnly& operator=(const LowerHalfOnly&) = delete;

 private:
  const uint8_t* upper_;
};

// Draws from the fuzz input (any value below n), falling back to a generator
// when the input runs out; every range asked for must hold a value.
class FuzzedRandom final : public RandomSource {
 public:
  FuzzedRandom(fuzz::FuzzInput& input, uint32_t seed) : input_(input), fallback_(seed) {}

  int32_t Random(int32_t n) override {
    FUZZ_CHECK(n >= 1, "Random(%d) asked for an empty range", n);
    const uint32_t raw = input_.Left() >= 2 ? input_.U16() : fallback_.Next();
    const int32_t value = static_cast<int32_t>(raw % static_cast<uint32_t>(n));
    draws.push_back({n, value});
    return value;
  }

  struct Draw {
    int32_t n;
    int32_t value;
  };
  std::vector<Draw> draws;

 private:
  fuzz::FuzzInput& input_;
  fuzz::Xorshift32 fallback_;
};

// Hands out the draws another source made, checking that they are asked for
// in the same order and ranges.
class ReplayRandom final : public RandomSource {
 public:
  explicit ReplayRandom(const std::vector<FuzzedRandom::Draw>& draws) : draws_(draws) {}
  int32_t Random(int32_t n) override {
    FUZZ_CHECK(next_ < draws_.size() && draws_[next_].n == n, "draw %zu differs on replay", next_);
    return draws_[next_++].value;
  }
  bool Done() const { return next_ == draws_.size(); }

 private:
  const std::vector<FuzzedRandom::Draw>& draws_;
  std::size_t next_ = 0;
};

int32_t PlaceLimit(int32_t screen, int32_t frame) { return screen > frame ? screen - frame : 0; }

bool IsSpeed(int32_t speed) { return (speed >= 20 && speed <= 180) || (speed >= -180 && speed <= -20); }

void CheckMotionRanges(const MotionState& m, const MotionBounds& bounds) {
  const int32_t limitX = PlaceLimit(bounds.screenWidth, bounds.frameWidth);
  const int32_t limitY = PlaceLimit(bounds.screenHeight, bounds.frameHeight);
  FUZZ_CHECK(m.PanRowStep >= -256 && m.PanRowStep <= 256 && m.PanColStep >= -256 && m.PanColStep <= 256,
             "pan steps %d %d", m.PanRowStep, m.PanColStep);
  FUZZ_CHECK(m.Zoom >= 1 && m.Zoom <= 127 && m.ZoomStep >= -1 && m.ZoomStep <= 1, "Zoom %d step %d", m.Zoom,
             m.ZoomStep);
  FUZZ_CHECK(m.Angle >= 0 && m.Angle <= 255 && m.AngleStep >= -4 && m.AngleStep <= 4, "Angle %d step %d", m.Angle,
             m.AngleStep);
  FUZZ_CHECK(m.WinX >= 0 && m.WinX <= limitX && m.WinY >= 0 && m.WinY <= limitY, "place %d, %d over limits %d, %d",
             m.WinX, m.WinY, limitX, limitY);
  FUZZ_CHECK(IsSpeed(m.WinXSpeed) && IsSpeed(m.WinYSpeed), "speeds %d %d", m.WinXSpeed, m.WinYSpeed);
  FUZZ_CHECK(m.WinXFrac >= -99 && m.WinXFrac <= 99 && m.WinYFrac >= -99 && m.WinYFrac <= 99, "remainders %d %d",
             m.WinXFrac, m.WinYFrac);
}

MotionState ReadMotion(fuzz::FuzzInput& input) {
  MotionState m;
  m.PanRow = input.I32();
  m.PanCol = input.I32();
  m.Zoom = input.I32();
  m.PanRowStep = input.I32();
  m.PanColStep = input.I32();
  m.ZoomStep = input.I32();
  m.Angle = input.I32();
  m.AngleStep = input.I32();
  m.WinX = input.I32();
  m.WinY = input.I32();
  m.WinXSpeed = input.I32();
  m.WinYSpeed = input.I32();
  m.WinXFrac = input.I32();
  m.WinYFrac = input.I32();
  return m;
}

// The same state pulled into the ranges that InitMotion and AdvanceMotion
// keep; the pan itself may hold any value.
MotionState InRanges(const MotionState& raw, const MotionBounds& bounds) {
  const auto pull = [](int32_t value, int32_t lowest, int32_t highest) {
    const uint32_t span = static_cast<uint32_t>(highest - lowest) + 1u;
    return lowest + static_cast<int32_t>(static_cast<uint32_t>(value) % span);
  };
  const auto speed = [&](int32_t value) {  // bit 0 the direction, the rest the size
    const int32_t size = pull(static_cast<int32_t>(static_cast<uint32_t>(value) >> 1), 20, 180);
    return (value & 1) ? -size : size;
  };
  MotionState m = raw;
  m.Zoom = pull(raw.Zoom, 1, 127);
  m.PanRowStep = pull(raw.PanRowStep, -256, 256);
  m.PanColStep = pull(raw.PanColStep, -256, 256);
  m.ZoomStep = pull(raw.ZoomStep, -1, 1);
  m.Angle = raw.Angle & 255;
  m.AngleStep = pull(raw.AngleStep, -4, 4);
  m.WinX = pull(raw.WinX, 0, PlaceLimit(bounds.screenWidth, bounds.frameWidth));
  m.WinY = pull(raw.WinY, 0, PlaceLimit(bounds.screenHeight, bounds.frameHeight));
  m.WinXSpeed = speed(raw.WinXSpeed);
  m.WinYSpeed = speed(raw.WinYSpeed);
  m.WinXFrac = pull(raw.WinXFrac, -99, 99);
  m.WinYFrac = pull(raw.WinYFrac, -99, 99);
  return m;
}

void Run(fuzz::FuzzInput& input) {
  const int32_t width = 1 + input.U16() % 700;
  const int32_t height = 1 + input.U16() % 500;
  const uint8_t flags = input.Byte();
  const PixelFormat format = (flags & 1) ? PixelFormat::pf8bit : PixelFormat::pf16bit;
  const bool anyZoom = flags & 2;  // Zoom outside 1..127: only the drawing, which must stay in bounds
  const uint8_t extra = input.Byte();
  const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(BytesPerPixel(format));
  const std::size_t stride = rowBytes + (extra < 128 ? 0 : extra - 128);
  const uint32_t noiseSeed = input.U32();
  const int32_t frames = input.Byte() % 4;

  MotionBounds bounds;
  bounds.screenWidth = 1 + input.U16() % 4096;
  bounds.screenHeight = 1 + input.U16() % 4096;
  bounds.frameWidth = width;
  bounds.frameHeight = height;
  const MotionState raw = ReadMotion(input);

  auto texture = std::make_unique<Texture>();
  fuzz::Xorshift32 texels(noiseSeed);
  for (uint16_t& word : texture->words) word = static_cast<uint16_t>(texels.Next());

  // The pixel loop alone, with the renderer's contract on Angle (masked) and,
  // unless asked otherwise, on Zoom.
  MotionState drawn = raw;
  drawn.Angle &= 255;
  if (!anyZoom) drawn.Zoom = 1 + static_cast<int32_t>(static_cast<uint32_t>(raw.Zoom) % 127);
  const Frame before = MakeFrame(width, height, format, stride, noiseSeed ^ 0xA5A5A5A5u);
  Frame fast = CopyFrame(before);
  Frame portable = CopyFrame(before);
  {
    const LowerHalfOnly guard(*texture, format);
    DrawRotozoom(*texture, Tables(), drawn, fast.view);
    DrawRotozoomPortable(*texture, Tables(), drawn, portable.view);
  }
  FUZZ_CHECK(fast.bytes == portable.bytes, "%dx%d: DrawRotozoom differs from the portable loop", width, height);
  CheckDrawing(portable, before, *texture, drawn, false);

  // Whole frames from a state in the motion ranges: the picture of the state
  // before the advance, the border, and an advance that keeps the ranges.
  MotionState motion = InRanges(raw, bounds);
  Frame frame = CopyFrame(before);
  for (int32_t i = 0; i <= frames; ++i) {
    const Frame previous = CopyFrame(frame);
    const MotionState state = motion;
    FuzzedRandom random(input, noiseSeed + static_cast<uint32_t>(i));
    {
      const LowerHalfOnly guard(*texture, format);
      RenderFrame(*texture, Tables(), motion, bounds, random, frame.view);
    }
    CheckDrawing(frame, previous, *texture, state, true);
    FUZZ_CHECK(random.draws.size() >= 3 && random.draws.size() <= 9, "an advance made %zu draws", random.draws.size());
    MotionState replayed = state;
    ReplayRandom replay(random.draws);
    AdvanceMotion(replayed, bounds, replay);
    FUZZ_CHECK(replay.Done() && std::memcmp(&replayed, &motion, sizeof motion) == 0,
               "RenderFrame's advance is not AdvanceMotion's");
    CheckMotionRanges(motion, bounds);
  }
}

}  // namespace
}  // namespace rollimar

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  rollimar::fuzz::FuzzInput input(data, size);
  rollimar::Run(input);
  return 0;
}
