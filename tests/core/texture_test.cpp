// The texture build: the path choice, nearest sampling at 8 and 16 bits, the
// exact integer averaging with its blocks, and snapshots too small for
// averaging, which still write every texel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "pixel_buffer.h"
#include "texels.h"
#include "texture.h"

namespace rollimar {
namespace {

// A padded snapshot (six bytes after each row but the last, which ends the
// allocation so that a read past it is an out-of-bounds read the sanitizers
// report): the padding 0xFF, the pixels 0 to start with.
class Snapshot : public PixelBuffer {
 public:
  // The order matters: the first fill covers pixels and padding alike, then the loop clears the
  // pixels only. A sampler that gets the row stride wrong therefore picks up 0xFF bytes instead of
  // harmless zeros.
  Snapshot(int32_t width, int32_t height, PixelFormat format) : PixelBuffer(width, height, format, 6) {
    std::fill(Bytes().begin(), Bytes().end(), uint8_t{0xFF});
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) Set(y, x, 0);
    }
  }

  // Takes the row first, whereas PixelBuffer takes x first. The swap lets the tests write (y, x)
  // in the same order as texel (r, c); calling the base method directly needs the arguments the
  // other way round.
  void Set(int32_t y, int32_t x, uint16_t value) { PixelBuffer::Set(x, y, value); }
  uint16_t Get(int32_t y, int32_t x) const { return static_cast<uint16_t>(At(x, y)); }

  // The callable gets (y, x), row first like Set, and overwrites each pixel but no padding.
  template <typename F>
  void Fill(F value) {
    for (int32_t y = 0; y < Height(); ++y) {
      for (int32_t x = 0; x < Width(); ++x) Set(y, x, value(y, x));
    }
  }

  // The qualification is needed because the name of this class hides the base method of the same
  // name.
  SnapshotView View() const { return PixelBuffer::Snapshot(); }
};

// Distinct-looking values so a texel taken from the wrong pixel shows. In
// 8-bit snapshots they stay below 0x80, under the marker.
uint16_t Pattern16(int32_t y, int32_t x) {
  // The unsigned constants make the products wrap instead of overflowing a signed int. Row 0,
  // column 1 gives 0x9E37 and row 1, column 0 gives 0x79B9, so swapped coordinates show up.
  return static_cast<uint16_t>(x * 0x9E37u ^ y * 0x79B9u ^ static_cast<uint32_t>(x * y));
}
uint16_t Pattern8(int32_t y, int32_t x) { return Pattern16(y, x) & 0x7F; }

// Both bytes are 0xEE, so an unwritten texel is recognisable whether the texture is read as words
// or as bytes.
constexpr uint16_t kMarker = 0xEEEE;

std::unique_ptr<Texture> MarkedTexture() {
  auto texture = std::make_unique<Texture>();
  texture->words.fill(kMarker);
  return texture;
}

// The expected values are computed here, apart from the code under test. Nothing is negative, so
// the division rounds down: row 17 of a 200-high snapshot gives 3400 / 256 = 13. The product is
// taken in 64 bits before dividing.
int32_t NearestRow(int32_t height, int32_t r) { return static_cast<int32_t>(int64_t{r} * height / 256); }
int32_t NearestColumn(int32_t width, int32_t c) { return static_cast<int32_t>(int64_t{c} * width / 512); }

bool UpperHalfUntouched(const Texture& texture) {
  // An 8-bit texture of 512 x 256 texels fills the first 131072 bytes; the other half of the
  // 262144 bytes has to keep its marker.
  for (int32_t i = 131072; i < 262144; ++i) {
    if (texture.Data8()[i] != 0xEE) return false;
  }
  return true;
}

TEST(TexturePath, ChoiceByResampleFormatAndPreview) {
  // All eight combinations are listed. Averaging needs resampling on, a 16-bit snapshot and no
  // preview; if one of them is missing, the pixel format alone decides.
  const struct {
    bool resample;
    PixelFormat format;
    bool previewing;
    TexturePath path;
  } cases[] = {
      {true, PixelFormat::pf16bit, false, TexturePath::Averaging},
      {true, PixelFormat::pf16bit, true, TexturePath::Nearest16},
      {true, PixelFormat::pf8bit, false, TexturePath::Nearest8},
      {true, PixelFormat::pf8bit, true, TexturePath::Nearest8},
      {false, PixelFormat::pf16bit, false, TexturePath::Nearest16},
      {false, PixelFormat::pf16bit, true, TexturePath::Nearest16},
      {false, PixelFormat::pf8bit, false, TexturePath::Nearest8},
      {false, PixelFormat::pf8bit, true, TexturePath::Nearest8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseTexturePath(c.resample, c.format, c.previewing), c.path)
        << c.resample << " " << static_cast<int>(c.format) << " " << c.previewing;
  }
}

TEST(TextureBuild, SnapshotOfTextureSizeIsCopiedOnEveryPath) {
  for (const TexturePath path : {TexturePath::Averaging, TexturePath::Nearest16, TexturePath::Nearest8}) {
    SCOPED_TRACE(static_cast<int>(path));
    const bool eightBit = path == TexturePath::Nearest8;
    // At this size the scaled place of a texel is the pixel with the same row and column, and each
    // averaging block holds just that pixel. One expectation therefore serves all three paths.
    Snapshot snapshot(512, 256, eightBit ? PixelFormat::pf8bit : PixelFormat::pf16bit);
    snapshot.Fill(eightBit ? Pattern8 : Pattern16);
    auto texture = MarkedTexture();
    BuildTexture(snapshot.View(), path, *texture);
    for (int32_t r = 0; r < 256; ++r) {
      for (int32_t c = 0; c < 512; ++c) {
        const uint16_t texel = eightBit ? Texel8(*texture, r, c) : Texel16(*texture, r, c);
        ASSERT_EQ(texel, snapshot.Get(r, c)) << r << ", " << c;
      }
    }
    if (eightBit) {
      // Reads the raw byte to pin the layout without Texel8: the second row starts 512 bytes in,
      // with no gap.
      EXPECT_EQ(texture->Data8()[512], snapshot.Get(1, 0));
      EXPECT_TRUE(UpperHalfUntouched(*texture));
    }
  }
}

TEST(TextureBuild, NearestSamplingTakesTheWorkedSourcePixels) {
  // Texel (r, c) should come from pixel (y, x). For 800 x 600, row 255 gives 255 * 600 / 256 =
  // 597.6, so 597, and column 511 gives 511 * 800 / 512 = 798.4, so 798. At width 320 columns 0
  // and 1 share pixel 0, and column 2 moves on to pixel 1.
  const struct {
    int32_t width, height, r, c, y, x;
  } cases[] = {
      {1024, 768, 0, 0, 0, 0},      {1024, 768, 255, 511, 765, 1022}, {800, 600, 255, 511, 597, 798},
      {320, 200, 17, 0, 13, 0},     {320, 200, 17, 1, 13, 0},         {320, 200, 17, 2, 13, 1},
      {320, 200, 17, 511, 13, 319},
  };
  for (const PixelFormat format : {PixelFormat::pf16bit, PixelFormat::pf8bit}) {
    for (const auto& c : cases) {
      Snapshot snapshot(c.width, c.height, format);
      snapshot.Fill(format == PixelFormat::pf8bit ? Pattern8 : Pattern16);
      auto texture = MarkedTexture();
      if (format == PixelFormat::pf8bit) {
        // Calls the sampler directly; the next test reaches the same samplers through
        // BuildTexture.
        SampleTexture8(snapshot.View(), *texture);
        EXPECT_EQ(Texel8(*texture, c.r, c.c), snapshot.Get(c.y, c.x)) << c.width << " " << c.r << "," << c.c;
      } else {
        SampleTexture16(snapshot.View(), *texture);
        EXPECT_EQ(Texel16(*texture, c.r, c.c), snapshot.Get(c.y, c.x)) << c.width << " " << c.r << "," << c.c;
      }
    }
  }
}

TEST(TextureBuild, NearestSamplingMatchesFloorOfScaledPlaceForAnySize) {
  const struct {
    // Sizes one off the texture size on either side catch rounding slips, and 1 x 1 makes every
    // texel come from the single pixel.
    int32_t width, height;
  } sizes[] = {{1, 1}, {7, 3}, {320, 200}, {511, 255}, {513, 257}, {1023, 767}, {1366, 768}, {1920, 1080}};
  for (const PixelFormat format : {PixelFormat::pf16bit, PixelFormat::pf8bit}) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height << " " << static_cast<int>(format));
      const bool eightBit = format == PixelFormat::pf8bit;
      Snapshot snapshot(size.width, size.height, format);
      snapshot.Fill(eightBit ? Pattern8 : Pattern16);
      auto texture = MarkedTexture();
      BuildTexture(snapshot.View(), eightBit ? TexturePath::Nearest8 : TexturePath::Nearest16, *texture);
      for (int32_t r = 0; r < 256; ++r) {
        for (int32_t c = 0; c < 512; ++c) {
          const uint16_t texel = eightBit ? Texel8(*texture, r, c) : Texel16(*texture, r, c);
          ASSERT_EQ(texel, snapshot.Get(NearestRow(size.height, r), NearestColumn(size.width, c))) << r << ", " << c;
        }
      }
      if (eightBit) {
        EXPECT_TRUE(UpperHalfUntouched(*texture));
      }
    }
  }
}

// Probes one averaging block: filled, it averages to its own value (no pixel
// outside counts); one green pixel at either corner gives 63 / n (both
// corners count, and the block holds n pixels).
TEST(TextureAveraging, BlocksOfTheWorkedExamples) {
  // y0 to y1 and x0 to x1 are inclusive, and a block ends just before the next one starts. At
  // width 800, column 1 runs from 800 / 512 = 1.56 to 1600 / 512 = 3.1, so it holds pixels 1 and
  // 2; with rows 0 and 1 that makes n = 4.
  const struct {
    int32_t width, height, r, c, y0, y1, x0, x1, n;
  } cases[] = {
      {1024, 768, 0, 0, 0, 2, 0, 1, 6}, {1024, 768, 255, 511, 765, 767, 1022, 1023, 6}, {800, 600, 0, 0, 0, 1, 0, 0, 2},
      {800, 600, 0, 1, 0, 1, 1, 2, 4},  {800, 600, 255, 511, 597, 599, 798, 799, 6},
  };
  constexpr uint16_t kGreen = 0x07E0;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " texel " << c.r << "," << c.c);
    Snapshot filled(c.width, c.height, PixelFormat::pf16bit);
    // Everything outside the block stays 0, so a block that reached one pixel too far would
    // average below full green.
    for (int32_t y = c.y0; y <= c.y1; ++y) {
      for (int32_t x = c.x0; x <= c.x1; ++x) filled.Set(y, x, kGreen);
    }
    auto texture = MarkedTexture();
    BuildTexture(filled.View(), TexturePath::Averaging, *texture);
    EXPECT_EQ(Texel16(*texture, c.r, c.c), kGreen);

    // A fresh snapshot for each corner keeps the two pixels from adding up. With n = 6 the
    // expected green is 63 / 6 = 10, shifted into place as 0x0140. The texture needs no new
    // marker, since averaging writes every texel.
    for (const bool lastCorner : {false, true}) {
      Snapshot corner(c.width, c.height, PixelFormat::pf16bit);
      corner.Set(lastCorner ? c.y1 : c.y0, lastCorner ? c.x1 : c.x0, kGreen);
      BuildTexture(corner.View(), TexturePath::Averaging, *texture);
      EXPECT_EQ(Texel16(*texture, c.r, c.c), (63 / c.n) << 5) << (lastCorner ? "last" : "first");
    }
  }
}

TEST(TextureAveraging, ChannelMeansDropTheirFraction) {
  // 1024 x 256: every block is one row of two pixels.
  const struct {
    // left and right are the two pixels of the block, texel their mean, and red, green and blue
    // the channel masks. Each channel is averaged on its own: 0xFFFF with 0 gives 15, 31 and 15,
    // which pack to 0x7BEF, whereas halving the whole word would give 0x7FFF.
    uint16_t left, right, texel;
    uint16_t red, green, blue;
  } cases[] = {
      {0xF800, 0x0000, 0x7800, 0xF800, 0x07E0, 0x001F},  // red 15 where the mean is 15.5
      {0x07E0, 0x0020, 0x0400, 0xF800, 0x07E0, 0x001F},  // green 32
      {0x001F, 0x0000, 0x000F, 0xF800, 0x07E0, 0x001F},
      {0xFFFF, 0x0000, 0x7BEF, 0xF800, 0x07E0, 0x001F},
      {0x1234, 0x1234, 0x1234, 0xF800, 0x07E0, 0x001F},
      {0x7C00, 0x0000, 0x3C00, 0x7C00, 0x03E0, 0x001F},  // 5-5-5 masks are honoured
      {0xFFFF, 0xFFFF, 0x7FFF, 0x7C00, 0x03E0, 0x001F},  // bits outside every mask drop out
  };
  for (const auto& c : cases) {
    Snapshot snapshot(1024, 256, PixelFormat::pf16bit);
    snapshot.Set(0, 0, c.left);
    snapshot.Set(0, 1, c.right);
    // The masks are changed in the view after the pixels are set, so the same 16-bit words are
    // simply read with another channel layout.
    SnapshotView view = snapshot.View();
    view.redMask = c.red;
    view.greenMask = c.green;
    view.blueMask = c.blue;
    auto texture = MarkedTexture();
    BuildTexture(view, TexturePath::Averaging, *texture);
    EXPECT_EQ(Texel16(*texture, 0, 0), c.texel) << std::hex << c.left << " " << c.right;
  }
}

TEST(TextureAveraging, UniformSnapshotGivesThatValueEverywhere) {
  const struct { int32_t width, height; } sizes[] = {{800, 600}, {1366, 768}, {1023, 767}, {1024, 768}};
  for (const auto& size : sizes) {
    Snapshot snapshot(size.width, size.height, PixelFormat::pf16bit);
    snapshot.Fill([](int32_t, int32_t) -> uint16_t { return 0xBEEF; });
    auto texture = MarkedTexture();
    // Calls the portable version by name, without the path choice of BuildTexture. Block sizes
    // vary within a snapshot (at width 1366 a block is 2 or 3 pixels wide), so dividing by a fixed
    // count would show here.
    AverageTexturePortable(snapshot.View(), *texture);
    for (const uint16_t texel : texture->words) ASSERT_EQ(texel, 0xBEEF) << size.width << "x" << size.height;
  }
}

// Below 512 x 256 some blocks are empty and take the nearest-sampling pixel;
// a non-empty block then holds one pixel on the short axis, the same one.
TEST(TextureAveraging, SmallSnapshotsStillWriteEveryTexel) {
  const struct {
    int32_t width, height;
    // Set where the long axis still averages several pixels. At 1024 x 100 each block is two
    // columns wide, so the values must not change along a row if the mean is to equal the nearest
    // pixel.
    bool rowsOnly;     // pixel values depend on the row alone
    bool columnsOnly;  // ... on the column alone
  } cases[] = {
      {1, 1, false, false},    {300, 100, false, false}, {511, 255, false, false},
      {300, 600, false, true}, {1024, 100, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    Snapshot snapshot(c.width, c.height, PixelFormat::pf16bit);
    // Passing 0 for an axis makes the pattern constant along it.
    snapshot.Fill([&](int32_t y, int32_t x) { return Pattern16(c.columnsOnly ? 0 : y, c.rowsOnly ? 0 : x); });
    auto texture = MarkedTexture();
    BuildTexture(snapshot.View(), TexturePath::Averaging, *texture);
    for (int32_t r = 0; r < 256; ++r) {
      for (int32_t k = 0; k < 512; ++k) {
        ASSERT_EQ(Texel16(*texture, r, k), snapshot.Get(NearestRow(c.height, r), NearestColumn(c.width, k)))
            << r << ", " << k;
      }
    }
  }
}

}  // namespace
}  // namespace rollimar
