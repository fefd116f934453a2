// The rotozoom renderer: the worked frames pixel by pixel, the incremental
// loop against a closed-form model over many states and sizes at 8 and 16
// bits, coverage of odd sizes, the black border and the frame sequence.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>
#include <utility>

#include "pixel_buffer.h"
#include "rotozoom.h"
#include "scripted_random.h"

namespace rollimar {
namespace {

// The texel a coordinate names, as the layout states it: row bits 17..24,
// column bits 16..24.
constexpr uint32_t TexelRow(uint32_t rowCoord) { return (rowCoord >> 17) & 255u; }
// The mask makes the texture repeat: 0x02638000 >> 16 is 611, and 611 & 511 is column 99.
constexpr uint32_t TexelColumn(uint32_t colCoord) { return (colCoord >> 16) & 511u; }

// A marker must differ from what the renderer may write, or an untouched pixel could pass for a
// drawn one. The border writes 0, and the 8-bit test texels stay below 0x80, so neither can look
// like 0xEE.
constexpr uint16_t kMarker16 = 0xEEEE;
constexpr uint8_t kMarker8 = 0xEE;

// A padded frame (three pixels after each row but the last, which ends the
// allocation: writes past a row show in the padding, writes past the frame
// are reported by the sanitizers), every place filled with a marker first.
class Frame : public PixelBuffer {
 public:
  // The base class is built before format_, so the padding is computed from the parameter. Fill
  // runs in the body because Marker() reads format_.
  Frame(int32_t width, int32_t height, PixelFormat format)
      : PixelBuffer(width, height, format, 3 * BytesPerPixel(format)), format_(format) {
    Fill(Marker());
  }

  uint16_t Marker() const { return format_ == PixelFormat::pf8bit ? kMarker8 : kMarker16; }
  uint16_t Get(int32_t x, int32_t y) const { return static_cast<uint16_t>(At(x, y)); }

  // Compares with a copy refilled with the marker, which looks like a frame just constructed. This
  // frame's own pixels stay as rendered, so the check can run before or after they are read.
  bool PaddingUntouched() const {
    PixelBuffer marked = *this;
    marked.Fill(Marker());
    return OutsideUnchanged(marked);
  }

  // Inside this class the plain name Frame means the class itself, so the base method needs its
  // qualifier.
  FrameView View() { return PixelBuffer::Frame(); }

 private:
  PixelFormat format_;
};

// Texture whose texel (r, c) holds r, or c: a rendered pixel then names the
// texel row or column it took.
std::unique_ptr<Texture> CoordinateTexture(bool columns) {
  // Column numbers reach 511 and do not fit a byte, so this texture serves 16-bit frames only.
  auto texture = std::make_unique<Texture>();
  for (int32_t r = 0; r < 256; ++r) {
    for (int32_t c = 0; c < 512; ++c) texture->words[r * 512 + c] = static_cast<uint16_t>(columns ? c : r);
  }
  return texture;
}

// A fixed mixing of bits in wrapping unsigned arithmetic: the same index gives the same value in
// each run, so a failure can be repeated. Hash(0) is 0.
uint32_t Hash(uint32_t i) {
  i ^= i >> 16;
  i *= 0x7FEB352Du;
  i ^= i >> 15;
  return i;
}

// No zero texel and no marker anywhere. The 8-bit view's lower half holds
// bytes below 0x80; its upper half, never to be read, holds 0xFF.
std::unique_ptr<Texture> Texture16() {
  auto texture = std::make_unique<Texture>();
  for (uint32_t i = 0; i < texture->words.size(); ++i) {
    // Setting the lowest bit keeps texels from being 0, so a zero pixel in a whole frame can come
    // only from the border.
    const uint16_t value = static_cast<uint16_t>(Hash(i) | 1);
    texture->words[i] = value == kMarker16 ? 1 : value;
  }
  return texture;
}

std::unique_ptr<Texture> Texture8() {
  auto texture = std::make_unique<Texture>();
  uint8_t* bytes = texture->Data8();
  // The values are odd and lie in 1..127. The 131072 bytes are 256 rows of 512 texels, one byte
  // each, so a 0xFF in a picture means an index went past the last texel.
  for (uint32_t i = 0; i < 131072; ++i) bytes[i] = static_cast<uint8_t>((Hash(i) & 0x7F) | 1);
  std::memset(bytes + 131072, 0xFF, 131072);
  return texture;
}

// Sets the angle, zoom and pan only. A test that advances the state has to set the steps and the
// window fields itself.
MotionState StateAt(int32_t angle, int32_t zoom, int32_t panRow, int32_t panCol) {
  MotionState state;
  state.Angle = angle;
  state.Zoom = zoom;
  state.PanRow = panRow;
  state.PanCol = panCol;
  return state;
}

// The deltas are the expected coordinate steps per pixel. They are unsigned: a negative step
// appears as its value modulo 2^25, because the product is reduced to 32 bits and then shifted
// right by 7.
struct Example {
  int32_t width, height, angle, zoom, panRow, panCol;
  uint32_t rowDelta, colDelta;
};

// The four worked frames.
constexpr Example kFirstFrame{400, 300, 0, 64, 0, 0, 0x00008000, 0};
// The column steps back half a texel per pixel: -0x8000 modulo 2^25 is 0x01FF8000. Bits above 24
// do not reach the texel, so adding this has the same effect as subtracting 0x8000.
constexpr Example kQuarterTurn{400, 300, 64, 64, 0, 0, 0, 0x01FF8000};
// The pan moves the row starts and leaves the steps alone: 1000 * 1024 is 0xFA000, and 0x019C0000
// + 0xFA000 gives 0x01ABA000.
constexpr Example kPanned{400, 300, 0, 64, 1000, -1000, 0x00008000, 0};
constexpr Example kWrapping{640, 480, 200, 127, -7, 9, 0x0000318D, 0x0000F91D};

// The example pointer also serves as the identity of the frame when pixels are picked for
// rendering. An empty rowUsed or colUsed means that only the texel is checked, not the full
// coordinate.
struct WorkedPixel {
  const Example* example;
  int32_t x, y;
  uint32_t rowStart, colStart;
  std::optional<uint32_t> rowUsed, colUsed;
  uint32_t texelRow, texelColumn;
};

// The first row start, traced: the cosine is 65536 at angle 0, so half the width gives -65536 *
// 200. Times zoom 64 this is 0xCE000000 in 32 bits, and shifted right by 7 it is 0x019C0000.
// Adding one step of 0x8000 leaves texel row 206.
const WorkedPixel kWorkedPixels[] = {
    {&kFirstFrame, 0, 0, 0x019C0000, 0x01B50000, 0x019C8000, 0x01B50000, 206, 437},
    {&kFirstFrame, 1, 0, 0x019C0000, 0x01B50000, 0x019D0000, 0x01B50000, 206, 437},
    {&kFirstFrame, 4, 0, 0x019C0000, 0x01B50000, 0x019E8000, 0x01B50000, 207, 437},
    {&kFirstFrame, 0, 1, 0x019C0000, 0x01B58000, 0x019C8000, 0x01B58000, 206, 437},
    {&kFirstFrame, 0, 2, 0x019C0000, 0x01B60000, 0x019C8000, 0x01B60000, 206, 438},
    {&kFirstFrame, 199, 150, 0x019C0000, 0x00000000, 0x02000000, 0x00000000, 0, 0},
    {&kFirstFrame, 399, 299, 0x019C0000, 0x004A8000, 0x02640000, 0x004A8000, 50, 74},
    {&kQuarterTurn, 0, 0, 0x01B50000, 0x00640000, 0x01B50000, 0x02638000, 218, 99},
    {&kQuarterTurn, 1, 0, 0x01B50000, 0x00640000, 0x01B50000, 0x04630000, 218, 99},
    {&kQuarterTurn, 2, 0, 0x01B50000, 0x00640000, 0x01B50000, 0x06628000, 218, 98},
    {&kQuarterTurn, 0, 1, 0x01B58000, 0x00640000, 0x01B58000, 0x02638000, 218, 99},
    {&kQuarterTurn, 399, 299, 0x004A8000, 0x00640000, 0x004A8000, 0x1F9C0000, 37, 412},
    {&kPanned, 0, 0, 0x01ABA000, 0x01A56000, {}, {}, 214, 421},
    {&kPanned, 399, 299, 0x01ABA000, 0x003AE000, {}, {}, 57, 58},
    {&kWrapping, 0, 0, 0x00AB7F95, 0x009A4A65, 0x00ABB122, 0x009B4382, 85, 155},
    {&kWrapping, 1, 0, 0x00AB7F95, 0x009A4A65, 0x00ABE2AF, 0x009C3C9F, 85, 156},
    {&kWrapping, 0, 1, 0x00AA8677, 0x009A7BF2, 0x00AAB804, 0x009B750F, 85, 155},
    {&kWrapping, 639, 479, 0x00D960BD, 0x00F70171, 0x0155413D, 0x0365C9F1, 170, 357},
};

// Checks the step and row start functions without rendering, so a failure here points to the
// arithmetic and not to the drawing loops.
TEST(Rotozoom, WorkedFramesCoordinateByCoordinate) {
  const TrigTables tables = FillTrigTables();
  for (const WorkedPixel& p : kWorkedPixels) {
    const Example& e = *p.example;
    SCOPED_TRACE(::testing::Message() << "angle " << e.angle << " pixel (" << p.x << ", " << p.y << ")");
    const int32_t sine = tables.SinTable[e.angle];
    const int32_t cosine = tables.CosTable[e.angle];
    const FrameSteps steps = ComputeFrameSteps(sine, cosine, e.zoom);
    EXPECT_EQ(steps.RowDelta, e.rowDelta);
    EXPECT_EQ(steps.ColDelta, e.colDelta);
    // Rows are counted from the middle of the frame: y = 150 of 300 has offset 0, which is why its
    // column start is 0.
    const RowStart start = ComputeRowStart(sine, cosine, e.zoom, e.width, p.y - e.height / 2, e.panRow, e.panCol);
    EXPECT_EQ(start.RowCoord, p.rowStart);
    EXPECT_EQ(start.ColCoord, p.colStart);
    // A step is added before the first pixel is read, so pixel x has taken x + 1 steps. At x = 199
    // in the first frame, 200 * 0x8000 added to 0x019C0000 gives 0x02000000, which wraps to texel
    // row 0.
    const uint32_t stepsTaken = static_cast<uint32_t>(p.x) + 1;
    const uint32_t rowUsed = start.RowCoord + stepsTaken * steps.RowDelta;
    const uint32_t colUsed = start.ColCoord + stepsTaken * steps.ColDelta;
    if (p.rowUsed) {
      EXPECT_EQ(rowUsed, *p.rowUsed);
    }
    if (p.colUsed) {
      EXPECT_EQ(colUsed, *p.colUsed);
    }
    EXPECT_EQ(TexelRow(rowUsed), p.texelRow);
    EXPECT_EQ(TexelColumn(colUsed), p.texelColumn);
  }
}

// A rendered pixel can name only one coordinate, so each worked frame is drawn twice, once with
// the row texture and once with the column texture. This takes the listed pixels through the real
// loops.
TEST(Rotozoom, WorkedFramesRenderTheListedTexels) {
  const TrigTables tables = FillTrigTables();
  const auto rows = CoordinateTexture(false);
  const auto columns = CoordinateTexture(true);
  for (const Example* e : {&kFirstFrame, &kQuarterTurn, &kPanned, &kWrapping}) {
    const MotionState state = StateAt(e->angle, e->zoom, e->panRow, e->panCol);
    Frame rowFrame(e->width, e->height, PixelFormat::pf16bit);
    Frame columnFrame(e->width, e->height, PixelFormat::pf16bit);
    DrawRotozoom(*rows, tables, state, rowFrame.View());
    DrawRotozoom(*columns, tables, state, columnFrame.View());
    for (const WorkedPixel& p : kWorkedPixels) {
      // The table mixes the pixels of all four frames; the address tells which ones belong to this
      // one.
      if (p.example != e) continue;
      EXPECT_EQ(rowFrame.Get(p.x, p.y), p.texelRow) << "angle " << e->angle << " (" << p.x << ", " << p.y << ")";
      EXPECT_EQ(columnFrame.Get(p.x, p.y), p.texelColumn) << "angle " << e->angle << " (" << p.x << ", " << p.y << ")";
    }
  }
}

// The row start in exact 64-bit integers, reduced to 32 bits only where the
// renderer's own arithmetic wraps: before the shift of the zoomed product,
// and in the pan term. The half frame width is halved toward zero, which
// differs from a shift for odd widths under a negative sine or cosine.
RowStart ModelRowStart(int32_t sine, int32_t cosine, int32_t zoom, int32_t width, int32_t rowOffset, int32_t panRow,
                       int32_t panCol) {
  // Division drops the fraction toward zero: a cosine of -3 and a width of 7 give -21 / 2 = -10,
  // where a right shift would give -11.
  const int64_t halfCosWidth = int64_t{cosine} * width / 2;
  const int64_t halfSinWidth = int64_t{sine} * width / 2;
  const int64_t rowSum = int64_t{sine} * rowOffset - halfCosWidth;
  const int64_t colSum = halfSinWidth + int64_t{cosine} * rowOffset;
  // The cast comes before the shift, so the seven top bits become zero and a negative sum lands
  // below 2^25. Shifting the signed value first would keep its sign bits and give another 32-bit
  // result.
  const auto zoomed = [zoom](int64_t sum) { return static_cast<uint32_t>(sum * zoom) >> 7; };
  // The product is formed in 64 bits because INT32_MAX * 1024 would overflow a signed 32-bit
  // integer, which is undefined; the cast then wraps it as intended.
  const auto pan = [](int32_t value) { return static_cast<uint32_t>(int64_t{value} * 1024); };
  return RowStart{zoomed(rowSum) + pan(panRow), zoomed(colSum) + pan(panCol)};
}

// Compares full 32-bit coordinates and not just texels, so a difference in the lowest bits fails
// here even where it would not show in a picture.
TEST(Rotozoom, RowStartsMatchAnExactModelAtOddAndEvenWidths) {
  const TrigTables tables = FillTrigTables();
  for (const int32_t width : {7, 160, 161, 399, 400, 401, 639, 640}) {
    const int32_t height = width * 3 / 4;
    for (int32_t angle = 0; angle < 256; ++angle) {
      const int32_t sine = tables.SinTable[angle];
      const int32_t cosine = tables.CosTable[angle];
      for (const int32_t zoom : {1, 63, 64, 127}) {
        // The top row, the rows around the middle and a row near the bottom cover both signs of
        // the offset. At width 7 the height is 5, and the offsets are -2, -1, 0, 1 and 1.
        for (const int32_t rowOffset : {-(height / 2), -1, 0, 1, height / 2 - 1}) {
          for (const auto& [panRow, panCol] :
               {std::pair{0, 0}, std::pair{-1000, 777}, std::pair{INT32_MAX, INT32_MIN}}) {
            const RowStart start = ComputeRowStart(sine, cosine, zoom, width, rowOffset, panRow, panCol);
            const RowStart model = ModelRowStart(sine, cosine, zoom, width, rowOffset, panRow, panCol);
            ASSERT_EQ(start.RowCoord, model.RowCoord)
                << "width " << width << " angle " << angle << " zoom " << zoom << " row " << rowOffset;
            ASSERT_EQ(start.ColCoord, model.ColCoord)
                << "width " << width << " angle " << angle << " zoom " << zoom << " row " << rowOffset;
          }
        }
      }
    }
  }
}

// Per pixel, straight from the row start: x + 1 steps as one product.
uint16_t ModelPixel(const Texture& texture, const TrigTables& tables, const MotionState& state, int32_t width,
                    int32_t height, int32_t x, int32_t y, bool eightBit) {
  // The steps and the row start come from the functions under test, so this model checks only how
  // the loops walk through a frame. The tests above check those functions against fixed numbers
  // and the exact model.
  const int32_t sine = tables.SinTable[state.Angle];
  const int32_t cosine = tables.CosTable[state.Angle];
  const FrameSteps steps = ComputeFrameSteps(sine, cosine, state.Zoom);
  const RowStart start = ComputeRowStart(sine, cosine, state.Zoom, width, y - height / 2, state.PanRow, state.PanCol);
  const uint32_t stepsTaken = static_cast<uint32_t>(x) + 1;
  // Unsigned wrapping makes one product equal to x + 1 separate additions, so the incremental loop
  // must match bit for bit. The index is at most 255 * 512 + 511 = 131071, and it counts bytes at
  // 8 bits and words at 16.
  const uint32_t index = TexelRow(start.RowCoord + stepsTaken * steps.RowDelta) * 512 +
                         TexelColumn(start.ColCoord + stepsTaken * steps.ColDelta);
  return eightBit ? texture.Data8()[index] : texture.words[index];
}

// The loops draw whole groups of eight pixels and whole pairs of rows, and leave the rest alone. A
// 21x7 frame is drawn for x below 16 and y below 6; 7x5 and 16x1 frames get nothing.
bool DrawnByLoops(int32_t width, int32_t height, int32_t x, int32_t y) {
  return x < 8 * (width / 8) && y < 2 * (height / 2);
}

TEST(Rotozoom, LoopMatchesTheClosedFormOverManyStatesAndSizes) {
  const TrigTables tables = FillTrigTables();
  const auto texture16 = Texture16();
  const auto texture8 = Texture8();
  // Besides usual screen sizes, the list has frames with leftover columns, a leftover row, exactly
  // one group (8x2) and no drawn pixel at all.
  const struct {
    int32_t width, height;
  } sizes[] = {{400, 300}, {640, 480}, {160, 120}, {21, 7}, {8, 2}, {7, 5}, {16, 1}, {1023, 3}};
  // A fixed seed, and one generator carried through all sizes and both formats: adding or
  // reordering sizes changes the angles and zooms of the later rounds.
  LcgRandom random(7);
  for (const PixelFormat format : {PixelFormat::pf16bit, PixelFormat::pf8bit}) {
    const bool eightBit = format == PixelFormat::pf8bit;
    const Texture& texture = eightBit ? *texture8 : *texture16;
    for (const auto& size : sizes) {
      for (int round = 0; round < 12; ++round) {
        // The zoom gets 1 added so that it does not become 0. The pans are hashes read as signed
        // numbers, so large and negative values occur and the coordinates wrap. They depend on the
        // round alone and repeat for each size and format.
        const MotionState state =
            StateAt(random.Random(256), 1 + random.Random(127), static_cast<int32_t>(Hash(round * 2u + 1)),
                    static_cast<int32_t>(Hash(round * 2u + 2)));
        SCOPED_TRACE(::testing::Message()
                     << size.width << "x" << size.height << (eightBit ? " 8-bit" : " 16-bit") << " angle "
                     << state.Angle << " zoom " << state.Zoom << " pan " << state.PanRow << ", " << state.PanCol);
        Frame frame(size.width, size.height, format);
        DrawRotozoom(texture, tables, state, frame.View());
        for (int32_t y = 0; y < size.height; ++y) {
          for (int32_t x = 0; x < size.width; ++x) {
            // Pixels outside the loops' coverage must still hold the marker, so drawing too much
            // fails just as drawing too little does.
            const uint16_t expected = DrawnByLoops(size.width, size.height, x, y)
                                          ? ModelPixel(texture, tables, state, size.width, size.height, x, y, eightBit)
                                          : frame.Marker();
            ASSERT_EQ(frame.Get(x, y), expected) << "(" << x << ", " << y << ")";
          }
        }
        ASSERT_TRUE(frame.PaddingUntouched());
      }
    }
  }
}

// A pan of 32768 units adds 32768 * 1024 = 2^25 to a coordinate, one full turn of the bits that
// select a texel, so the picture must be the same.
TEST(Rotozoom, PictureRepeatsEvery32768PanUnitsAcrossTheWrap) {
  const TrigTables tables = FillTrigTables();
  const auto texture = Texture16();
  for (const int32_t angle : {0, 37, 200}) {
    const MotionState before = StateAt(angle, 90, INT32_MAX - 5, INT32_MAX - 9);
    // These are the pans above plus 32768, wrapped past INT32_MAX: INT32_MAX - 5 + 32768 becomes
    // INT32_MIN + 32762, and INT32_MAX - 9 becomes INT32_MIN + 32758.
    const MotionState after = StateAt(angle, 90, INT32_MIN + 32762, INT32_MIN + 32758);
    Frame a(160, 120, PixelFormat::pf16bit);
    Frame b(160, 120, PixelFormat::pf16bit);
    DrawRotozoom(*texture, tables, before, a.View());
    DrawRotozoom(*texture, tables, after, b.View());
    EXPECT_TRUE(a == b) << "angle " << angle;
  }
}

// The edges may overlap. With a width or height of 4 or less each pixel is on the border, and a
// 5x5 frame keeps only (2, 2).
bool OnBorder(int32_t width, int32_t height, int32_t x, int32_t y) {
  return x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
}

TEST(Rotozoom, BorderZeroesTwoPixelsOnEveryEdgeOfAnySize) {
  // The small sizes are those where two pixels from one edge reach the opposite edge or pass it,
  // so a border drawn without clipping would write into the padding or past the frame.
  const struct {
    int32_t width, height;
  } sizes[] = {{1, 1}, {1, 5}, {5, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {3, 7}, {9, 4}, {400, 300}};
  for (const PixelFormat format : {PixelFormat::pf16bit, PixelFormat::pf8bit}) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height << " " << static_cast<int>(format));
      Frame frame(size.width, size.height, format);
      // Drawn over a frame full of markers, so the inside must come out unchanged, not merely
      // nonzero.
      DrawBorder(frame.View());
      for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x) {
          ASSERT_EQ(frame.Get(x, y), OnBorder(size.width, size.height, x, y) ? 0 : frame.Marker())
              << "(" << x << ", " << y << ")";
        }
      }
      EXPECT_TRUE(frame.PaddingUntouched());
    }
  }
}

// A whole frame: the picture of the state before the advance, the border
// over it, untouched pixels outside the loops' coverage, then the advance.
TEST(Rotozoom, RenderFrameDrawsBordersThenAdvances) {
  const TrigTables tables = FillTrigTables();
  const auto texture16 = Texture16();
  const auto texture8 = Texture8();
  // 21x7 and 13x9 have a strip that neither the loops nor the border reach: in 21x7 it is x =
  // 16..18 at y = 2..4, where the marker must survive.
  const struct { int32_t width, height; } sizes[] = {{400, 300}, {21, 7}, {640, 480}, {13, 9}};
  for (const PixelFormat format : {PixelFormat::pf16bit, PixelFormat::pf8bit}) {
    const Texture& texture = format == PixelFormat::pf8bit ? *texture8 : *texture16;
    for (const auto& size : sizes) {
      SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height << " " << static_cast<int>(format));
      MotionState state = StateAt(3, 70, 12345, -678);
      state.AngleStep = 2;
      state.ZoomStep = -1;
      state.PanRowStep = 10;
      state.WinX = 5;
      state.WinY = 5;
      state.WinXSpeed = 20;
      state.WinYSpeed = 20;
      // Copied before RenderFrame changes the state. If the advance came before the drawing, the
      // frame would show angle 5 and not the angle 3 of this reference picture.
      const MotionState drawn = state;
      Frame picture(size.width, size.height, format);
      DrawRotozoom(texture, tables, drawn, picture.View());

      Frame frame(size.width, size.height, format);
      ScriptedRandom random;
      // Three draws are scripted, and Left() must be 0 afterwards, so RenderFrame has to use up
      // all of them.
      random.Then(80, 1).Then(80, 1).Then(80, 1);
      RenderFrame(texture, tables, state, {1024, 768, size.width, size.height}, random, frame.View());
      EXPECT_EQ(random.Left(), 0u);
      // One advance from the starting values: 3 + 2 = 5, 70 - 1 = 69 and 12345 + 10 = 12355.
      EXPECT_EQ(state.Angle, 5);
      EXPECT_EQ(state.Zoom, 69);
      EXPECT_EQ(state.PanRow, 12355);

      for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x) {
          uint16_t expected = frame.Marker();
          // The border is tested first because it is drawn over the picture: where both apply, 0
          // wins.
          if (OnBorder(size.width, size.height, x, y)) {
            expected = 0;
          } else if (DrawnByLoops(size.width, size.height, x, y)) {
            expected = picture.Get(x, y);
            // Guards the test itself: if a texel could be 0, a border drawn too wide would go
            // unnoticed.
            ASSERT_NE(expected, 0);
          }
          ASSERT_EQ(frame.Get(x, y), expected) << "(" << x << ", " << y << ")";
        }
      }
      EXPECT_TRUE(frame.PaddingUntouched());
    }
  }
}

}  // namespace
}  // namespace rollimar
