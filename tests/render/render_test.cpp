// Tests of rollimar-render's own pieces: option parsing, the pixel
// conversions and palette, nearest scaling, PNG reading, that a session
// draws exactly what the core draws from the state it reports, and that its
// screen pictures are the enlarger's.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "enlarge.h"
#include "render_options.h"
#include "pixels.h"
#include "png_io.h"
#include "rotozoom.h"
#include "session.h"
#include "settings.h"
#include "tool_error.h"

namespace rollimar {
namespace {

// Tests pass a braced list without a program name in front. The views may point at temporaries,
// which live until the full expression that calls Parse ends.
RenderOptions Parse(std::vector<std::string_view> args) { return ParseOptions(args); }

// Goes by way of the 32-bit XRGB pixel, so a test of this helper covers both conversions in a row.
Rgb FromRgb565(uint16_t pixel) { return RgbFromXrgb(Xrgb8888From565(pixel)); }

// A black screen with the frame copied at (left, top), clipped to the screen:
// the windowed picture, written down independently of the presentation.
RgbImage PlaceOnBlack(const RgbImage& frame, int32_t screenWidth, int32_t screenHeight, int32_t left, int32_t top) {
  // Relies on a new RgbImage being black; PlaceOnBlackClips checks that along with the clipping.
  RgbImage out(screenWidth, screenHeight);
  // The copied range is half open. A frame 2 wide at left 3 on a screen 4 wide gives x0 = 3 and x1
  // = min(5, 4) = 4, so one column. With left -1, x0 is 0 and the copy starts at frame column 1. A
  // frame wholly off the screen gives x0 >= x1 and nothing is copied.
  const int32_t x0 = std::max(left, 0);
  const int32_t x1 = std::min(left + frame.width, screenWidth);
  const int32_t y0 = std::max(top, 0);
  const int32_t y1 = std::min(top + frame.height, screenHeight);
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) out.Set(x, y, frame.At(x - left, y - top));
  }
  return out;
}

TEST(RenderOptions, DefaultsAndEveryOption) {
  const RenderOptions d = Parse({"--desktop", "a.png", "--out", "o"});
  EXPECT_EQ(d.desktop, "a.png");
  EXPECT_EQ(d.outDir, "o");
  EXPECT_EQ(d.frames, 60);
  EXPECT_EQ(d.seed, 1u);
  // No --screen was given. A real size cannot be 0, since UsageErrors has "0x10" refused, so 0 is
  // free to mean unset.
  EXPECT_EQ(d.screenWidth, 0);
  EXPECT_EQ(d.frameWidth, 400);
  EXPECT_TRUE(d.resample);
  EXPECT_EQ(d.format, PixelFormat::pf16bit);
  EXPECT_EQ(d.view, OutputView::FullScreen);
  EXPECT_TRUE(d.tracePath.empty());

  // Both ways of giving a value are mixed here, "--seed=N" and "--frames N". Several values sit on
  // their limits: 100000 frames, seed 2^32 - 1, a screen 1 wide and 16384 high, and width 160.
  // UsageErrors tries the values just beyond for frames, seed and screen.
  const RenderOptions o =
      Parse({"--frames", "100000", "--seed=4294967295", "--screen", "1x16384", "--width", "160", "--resample", "off",
             "--depth", "8", "--windowed", "--trace", "t.jsonl", "--desktop=b.png", "--out", "p"});
  EXPECT_EQ(o.frames, 100000);
  EXPECT_EQ(o.seed, 4294967295u);
  EXPECT_EQ(o.screenWidth, 1);
  EXPECT_EQ(o.screenHeight, 16384);
  EXPECT_EQ(o.frameWidth, 160);
  EXPECT_FALSE(o.resample);
  EXPECT_EQ(o.format, PixelFormat::pf8bit);
  EXPECT_EQ(o.view, OutputView::Windowed);
  EXPECT_EQ(o.tracePath, "t.jsonl");
  EXPECT_EQ(o.desktop, "b.png");

  // --frame-size wins over --windowed in either order.
  EXPECT_EQ(Parse({"--desktop", "a", "--out", "o", "--frame-size", "--windowed"}).view, OutputView::FrameSize);
  EXPECT_EQ(Parse({"--desktop", "a", "--out", "o", "--windowed", "--frame-size"}).view, OutputView::FrameSize);
  // Every width the saver allows, and --help alone.
  for (int32_t w = 160; w <= 640; w += 80) {
    // The string from to_string is a temporary that the view in the list points at. It lasts until
    // the end of this statement, so parsing and reading frameWidth have to stay in one expression.
    EXPECT_EQ(Parse({"--desktop", "a", "--out", "o", "--width", std::to_string(w)}).frameWidth, w);
  }
  // With --help the otherwise required --desktop and --out may be absent without an error.
  EXPECT_TRUE(Parse({"--help"}).help);
}

TEST(RenderOptions, UsageErrors) {
  struct Case {
    std::vector<std::string_view> args;
    // A part of the expected message, not the whole of it, so the wording around it can change
    // without breaking the test.
    std::string_view message;
  };
  // Numbers are refused as a whole when a stray character stands before or after the digits, as in
  // " 5" and "5x". "$10" is refused for --frames, although --width takes the "$" form (see the
  // next test). A refused value has to name its option in the message.
  const std::vector<Case> cases = {
      {{"--out", "o"}, "missing --desktop"},
      {{"--desktop", "a"}, "missing --out"},
      {{"--desktop", "a", "--out", "o", "--colour"}, "unknown option '--colour'"},
      {{"--desktop", "a", "--out", "o", "extra"}, "unknown option 'extra'"},
      {{"--desktop", "a", "--out"}, "--out needs a value"},
      {{"--desktop", "a", "--out", "o", "--frames", "0"}, "for --frames"},
      {{"--desktop", "a", "--out", "o", "--frames", "100001"}, "for --frames"},
      {{"--desktop", "a", "--out", "o", "--frames", "abc"}, "for --frames"},
      {{"--desktop", "a", "--out", "o", "--frames", " 5"}, "for --frames"},
      {{"--desktop", "a", "--out", "o", "--frames", "5x"}, "for --frames"},
      {{"--desktop", "a", "--out", "o", "--frames", "$10"}, "for --frames"},
      {{"--desktop", "a", "--out", "o", "--frames", ""}, "for --frames"},
      {{"--desktop", "a", "--out", "o", "--seed", "-1"}, "for --seed"},
      {{"--desktop", "a", "--out", "o", "--seed", "4294967296"}, "for --seed"},
      {{"--desktop", "a", "--out", "o", "--width", "400px"}, "for --width"},
      {{"--desktop", "a", "--out", "o", "--width", ""}, "for --width"},
      {{"--desktop", "a", "--out", "o", "--screen", "0x10"}, "for --screen"},
      {{"--desktop", "a", "--out", "o", "--screen", "16385x10"}, "for --screen"},
      {{"--desktop", "a", "--out", "o", "--screen", "10x"}, "for --screen"},
      {{"--desktop", "a", "--out", "o", "--screen", "1024"}, "for --screen"},
      {{"--desktop", "a", "--out", "o", "--screen", "10x10x10"}, "for --screen"},
      {{"--desktop", "a", "--out", "o", "--resample", "yes"}, "for --resample"},
      {{"--desktop", "a", "--out", "o", "--depth", "24"}, "for --depth"},
      {{"--desktop", "a", "--out", "o", "--windowed=1"}, "takes no value"},
  };
  for (const Case& c : cases) {
    try {
      Parse(c.args);
      // Not fatal, so the remaining cases still run after one that was wrongly accepted.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const ToolError& e) {
      EXPECT_EQ(e.ExitCode(), kExitUsage) << c.message;
      EXPECT_NE(std::string_view(e.what()).find(c.message), std::string_view::npos) << "got: " << e.what();
    }
  }
}

// A width off the saver's steps or beyond its limits is taken as the stored
// setting would be, and said so once.
TEST(RenderOptions, WidthsAreLimitedAndSteppedWithANote) {
  struct Case {
    std::string_view text;
    int32_t width;
    std::vector<std::string> notes;
  };
  // 170 lies inside the limits but off the steps, so it tests the stepping alone; 80 and 720 are
  // multiples of 80 outside the limits, so they test the limiting alone. "$190" is hexadecimal: 1
  // * 256 + 9 * 16 = 400, which is on a step and gives no note.
  const std::vector<Case> cases = {
      {"170", 160, {"--width 170 taken as 160 (160 to 640 in steps of 80)"}},
      {"80", 160, {"--width 80 taken as 160 (160 to 640 in steps of 80)"}},
      {"720", 640, {"--width 720 taken as 640 (160 to 640 in steps of 80)"}},
      {"$190", 400, {}},
      {"560", 560, {}},
  };
  for (const Case& c : cases) {
    const RenderOptions o = Parse({"--desktop", "a", "--out", "o", "--width", c.text});
    EXPECT_EQ(o.frameWidth, c.width) << c.text;
    // The whole list is compared, so a note given twice, or one for an acceptable width, fails
    // too.
    EXPECT_EQ(o.notes, c.notes) << c.text;
  }
}

TEST(RenderPixels, Rgb565ByBitReplication) {
  EXPECT_EQ(FromRgb565(0x0000), (Rgb{0, 0, 0}));
  EXPECT_EQ(FromRgb565(0xFFFF), (Rgb{255, 255, 255}));
  EXPECT_EQ(FromRgb565(0xF800), (Rgb{255, 0, 0}));
  EXPECT_EQ(FromRgb565(0x07E0), (Rgb{0, 255, 0}));
  EXPECT_EQ(FromRgb565(0x001F), (Rgb{0, 0, 255}));
  // 0x8410 holds red 16, green 32 and blue 16. Repeating the top bits below gives 16 * 8 + 16 / 4
  // = 132 for the five-bit channels and 32 * 4 + 32 / 16 = 130 for the six-bit green.
  EXPECT_EQ(FromRgb565(0x8410), (Rgb{132, 130, 132}));
  EXPECT_EQ(ToRgb565({255, 255, 255}), 0xFFFF);
  // The way back cuts off the low bits, three for red and blue and two for green, without
  // rounding: 7 and 3 become 0. One more in each channel gives a 1 in each field, 0x0800 + 0x0020
  // + 0x0001 = 0x0821.
  EXPECT_EQ(ToRgb565({7, 3, 7}), 0x0000);
  EXPECT_EQ(ToRgb565({8, 4, 8}), 0x0821);
  // The counter is 32 bits wide because a 16-bit one would wrap to 0 before reaching 65536 and the
  // loop would never end.
  for (uint32_t p = 0; p < 65536; ++p) {
    ASSERT_EQ(ToRgb565(FromRgb565(static_cast<uint16_t>(p))), p);
  }
}

TEST(RenderPixels, PaletteAndNearestIndex) {
  const Palette& palette = DisplayPalette();
  EXPECT_EQ(palette[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(palette[255], (Rgb{255, 255, 255}));
  for (int i = 0; i < 256; ++i) {
    // Compares colours and not indices, because a colour may stand in the palette more than once,
    // as black does at 0 and 10.
    EXPECT_EQ(palette[NearestPaletteIndex(palette[i])], palette[i]) << i;
  }
  EXPECT_EQ(NearestPaletteIndex({0, 0, 0}), 0);  // not the cube's black at 10
  EXPECT_EQ(palette[NearestPaletteIndex({250, 5, 5})], (Rgb{255, 0, 0}));
  EXPECT_EQ(NearestPaletteIndex({128, 128, 128}), 248);
  EXPECT_EQ(NearestPaletteIndex({13, 13, 13}), 226);  // the ramp's 12
  // The expected colour is made of multiples of 51: 1, 2 and 3 times. The input is off by 1, 2 and
  // 3.
  EXPECT_EQ(palette[NearestPaletteIndex({50, 100, 150})], (Rgb{51, 102, 153}));

  RgbImage image(3, 1);
  image.Set(0, 0, {130, 125, 128});
  image.Set(1, 0, {130, 125, 128});
  image.Set(2, 0, {0, 0, 0});
  // The colour looked up need not be grey to land on the grey at 248: each channel of (130, 125,
  // 128) is within 3 of 128. Equal pixels give equal indices, and the black one after them gives
  // 0.
  EXPECT_EQ(ToPalettePixels(image), (std::vector<uint8_t>{248, 248, 0}));
}

// A picture whose pixel (x, y) is (x, y, 7), for following pixels through.
RgbImage Coordinates(int32_t width, int32_t height) {
  RgbImage image(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // The casts wrap above 255, so a picture must be at most 256 on a side for its pixels to be
      // told apart. The blue 7 keeps pixel (0, 0) different from the black that tests expect
      // around a picture.
      image.Set(x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7});
    }
  }
  return image;
}

TEST(RenderPixels, ScaleNearest) {
  // From 2 columns to 4, output columns 0 and 1 show source column 0, and 2 and 3 show column 1;
  // the one source row fills both output rows.
  const RgbImage twice = ScaleNearest(Coordinates(2, 1), 4, 2);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(twice.At(x, y), (Rgb{static_cast<uint8_t>(x / 2), 0, 7}));
    }
  }
  // Shrinking pins the rounding: output column 1 takes source column 1 * 3 / 2 = 1, cut down.
  // Sampling at pixel centres would take column 2, and row 1 instead of row 0.
  const RgbImage shrunk = ScaleNearest(Coordinates(3, 3), 2, 1);
  EXPECT_EQ(shrunk.At(0, 0), (Rgb{0, 0, 7}));
  EXPECT_EQ(shrunk.At(1, 0), (Rgb{1, 0, 7}));

  // 200 -> 512 (a 400-wide frame's halves over a 1024 screen): each source
  // column shows 2 or 3 times, in order, the last one at the right edge.
  const RgbImage wide = ScaleNearest(Coordinates(200, 1), 512, 1);
  std::vector<int> count(200, 0);
  for (int32_t x = 0; x < 512; ++x) {
    const int c = wide.At(x, 0).r;
    if (x > 0) {
      EXPECT_LE(wide.At(x - 1, 0).r, c);
    }
    // The red channel is the source column, below 200 here, so it can index the counts directly.
    ++count[static_cast<std::size_t>(c)];
  }
  // 512 / 200 is 2.56, so an even spread repeats a column 2 or 3 times; 0, 1 or 4 would mean a
  // column lost or bunched up.
  for (int n : count) EXPECT_TRUE(n == 2 || n == 3) << n;
  EXPECT_EQ(wide.At(511, 0).r, 199);
}

// Checks this file's own helper, which the windowed session test later uses as its measure.
TEST(RenderPixels, PlaceOnBlackClips) {
  const RgbImage frame = Coordinates(2, 2);
  // On a screen of 4 x 3, the 2 x 2 frame fits whole at (1, 1), while at (3, 2) just its top left
  // pixel is still on the screen.
  const RgbImage inside = PlaceOnBlack(frame, 4, 3, 1, 1);
  const RgbImage corner = PlaceOnBlack(frame, 4, 3, 3, 2);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      const bool in = x >= 1 && x < 3 && y >= 1 && y < 3;
      EXPECT_EQ(inside.At(x, y), in ? frame.At(x - 1, y - 1) : Rgb{}) << x << "," << y;
      EXPECT_EQ(corner.At(x, y), x == 3 && y == 2 ? frame.At(0, 0) : Rgb{}) << x << "," << y;
    }
  }
}

// Gives each test a directory of its own, named after the test, so that tests with equal file
// names do not overwrite one another's pictures. The directory may exist from an earlier run;
// create_directories accepts that.
class RenderPng : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(testing::TempDir()) /
           ("render_png_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir_);
  }
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  // Writes one PNG of the given type from packed sample rows.
  void Write(const std::string& name, uint32_t width, uint32_t height, int bitDepth, int colourType,
             const std::vector<std::vector<uint8_t>>& rows, int interlace = PNG_INTERLACE_NONE,
             const std::vector<png_color>& palette = {}, const std::vector<uint8_t>& alpha = {}) {
    std::FILE* f = std::fopen(PathOf(name).c_str(), "wb");
    // A fatal failure in here leaves just this helper, not the test that called it, which goes on
    // to its next line.
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns non-zero;
    // the writer and the file are released before the failure is recorded.
    if (setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      std::fclose(f);
      FAIL() << "libpng could not write " << name;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, bitDepth, colourType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency have to be set before png_write_info, which writes their chunks
    // ahead of the image data. The alpha list belongs to the palette entries in order, entry 0
    // first.
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!alpha.empty()) png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    // libpng takes pointers to non-const rows, hence the cast. The caller must give exactly as
    // many rows as the height says, each with the full packed width, since neither is checked
    // here.
    for (const auto& row : rows) pointers.push_back(const_cast<png_bytep>(row.data()));
    // Writes the whole picture at once and handles the passes of an interlaced one itself, so the
    // same call serves both kinds.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
  }

  void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // when a test reads it. An empty list still creates an empty file.
    std::ofstream(PathOf(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  std::filesystem::path dir_;
};

TEST_F(RenderPng, EveryColourTypeBecomesRgbOnBlack) {
  // 16-bit grey: 0, 0xFFFF, 0x80FF (the top byte is kept).
  Write("grey16.png", 3, 1, 16, PNG_COLOR_TYPE_GRAY, {{0, 0, 0xFF, 0xFF, 0x80, 0xFF}});
  // 1-bit grey, 8 pixels 10110000.
  Write("grey1.png", 8, 1, 1, PNG_COLOR_TYPE_GRAY, {{0xB0}});
  // Palette with a transparent second entry.
  Write("palette.png", 2, 1, 8, PNG_COLOR_TYPE_PALETTE, {{0, 1}}, PNG_INTERLACE_NONE, {{0, 0, 255}, {0, 255, 0}},
        {255, 0});
  // Interlaced RGBA: opaque red, half-covered white.
  Write("rgba.png", 2, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA, {{255, 0, 0, 255, 255, 255, 255, 128}}, PNG_INTERLACE_ADAM7);
  // Grey with alpha, 2 rows.
  Write("greya.png", 1, 2, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {{200, 255}, {200, 0}});

  // The pixels are listed row by row. In a picture 1 wide and 2 high, index 1 is x = 0, y = 1. The
  // count is checked first, so that a picture of the wrong size is not read beyond its edge.
  const auto expect = [&](const std::string& name, const std::vector<Rgb>& pixels) {
    const RgbImage image = ReadPng(PathOf(name));
    ASSERT_EQ(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), pixels.size()) << name;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const auto x = static_cast<int32_t>(i % static_cast<std::size_t>(image.width));
      const auto y = static_cast<int32_t>(i / static_cast<std::size_t>(image.width));
      EXPECT_EQ(image.At(x, y), pixels[i]) << name << " pixel " << i;
    }
  };
  expect("grey16.png", {{0, 0, 0}, {255, 255, 255}, {128, 128, 128}});
  const Rgb w{255, 255, 255};
  const Rgb k{0, 0, 0};
  // The leftmost pixel is the highest bit of 0xB0, and a 1 in one-bit grey widens to 255.
  expect("grey1.png", {w, k, w, w, k, k, k, k});
  expect("palette.png", {{0, 0, 255}, {0, 0, 0}});
  // White at alpha 128 over black gives 255 * 128 / 255 = 128. At alpha 0, as in the palette and
  // grey pictures, black is left whatever the colour.
  expect("rgba.png", {{255, 0, 0}, {128, 128, 128}});
  expect("greya.png", {{200, 200, 200}, {0, 0, 0}});
}

TEST_F(RenderPng, WriteThenReadGivesTheSamePixelsAndBytes) {
  const RgbImage image = Coordinates(33, 17);
  WritePng(PathOf("a.png"), image);
  WritePng(PathOf("b.png"), image);
  const RgbImage back = ReadPng(PathOf("a.png"));
  EXPECT_EQ(back.width, 33);
  EXPECT_EQ(back.height, 17);
  EXPECT_EQ(back.rgb, image.rgb);
  std::ifstream a(PathOf("a.png"), std::ios::binary);
  std::ifstream b(PathOf("b.png"), std::ios::binary);
  // Equal bytes show that the writer puts nothing into the file that changes between calls, such
  // as a time, so pictures can be compared as files.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
}

TEST_F(RenderPng, BadPicturesFailWithExitOne) {
  WritePng(PathOf("good.png"), Coordinates(40, 40));
  std::ifstream good(PathOf("good.png"), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(good)), {});
  // The signature takes 8 bytes and the IHDR chunk 25, so 60 bytes keep a valid header and end 27
  // bytes after it. The size can be read but the picture cannot. The good file has to be longer
  // than 60 bytes for this.
  WriteBytes("truncated.png", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 60));
  WriteBytes("text.png", {'h', 'e', 'l', 'l', 'o', '\n'});
  WriteBytes("empty.png", {});

  // A well-formed IHDR of width 0 and height 16.
  std::vector<uint8_t> ihdr = {'I', 'H', 'D', 'R', 0, 0, 0, 0, 0, 0, 0, 16, 8, 2, 0, 0, 0};
  // A PNG checksum covers the chunk's type and data but not its length, so the bytes start at
  // "IHDR". With a correct checksum, the zero width is what the header has wrong.
  const uLong crc = crc32(0, ihdr.data(), static_cast<uInt>(ihdr.size()));
  std::vector<uint8_t> zero = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  zero.insert(zero.end(), ihdr.begin(), ihdr.end());
  // The checksum is stored with its highest byte first. The file ends right after it, so the
  // expected message has to come from the header alone, before any image data is looked for.
  for (int shift = 24; shift >= 0; shift -= 8) zero.push_back(static_cast<uint8_t>(crc >> shift));
  WriteBytes("zero.png", zero);

  // No test writes missing.png into this directory, so opening it must fail.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"missing.png", "cannot open the picture"},
      {"text.png", "is not a PNG file"},
      {"empty.png", "is not a PNG file"},
      {"truncated.png", "cannot be decoded"},
      {"zero.png", "is 0 x 16 pixels; it must be at least 1 x 1"},
  };
  for (const auto& [name, message] : cases) {
    try {
      ReadPng(PathOf(name));
      ADD_FAILURE() << name << " was read";
    } catch (const ToolError& e) {
      // A picture that cannot be used ends with another exit code than a mistake on the command
      // line, which gives kExitUsage.
      EXPECT_EQ(e.ExitCode(), kExitFailure) << name;
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

// The frame the core draws from a state, with its border.
std::vector<uint8_t> CoreFrame(const Texture& texture, const MotionState& motion, PixelFormat format, int32_t width) {
  const int32_t height = HeightForWidth(width);
  const int32_t bytesPerPixel = BytesPerPixel(format);
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width * height * bytesPerPixel), 0);
  // Rows are packed without padding. SessionFrame copies whole strides, so the two byte lists can
  // be equal only if the session packs its rows too.
  const FrameView view{pixels.data(), width * bytesPerPixel, width, height, format};
  DrawRotozoom(texture, FillTrigTables(), motion, view);
  // Has to follow the drawing, since it overwrites the outer pixels of the finished frame.
  DrawBorder(view);
  return pixels;
}

std::vector<uint8_t> SessionFrame(Session& session) {
  const FrameView view = session.Frame();
  const auto size = static_cast<std::size_t>(view.stride * view.height);
  // A copy of the pixel bytes, so that the result does not depend on the session's own memory.
  return std::vector<uint8_t>(view.pixels, view.pixels + size);
}

struct Mode {
  PixelFormat format;
  bool resample;
};

// Becomes part of the test names, so it must be unique for each mode and hold letters and digits
// without spaces or punctuation.
std::string ModeName(const Mode& mode) {
  return std::string(mode.format == PixelFormat::pf16bit ? "Rgb565" : "Palette") +
         (mode.resample ? "Resample" : "Sample");
}

// GoogleTest finds this by argument lookup and uses it to show the parameter, so it has to stay in
// the namespace of Mode; otherwise it would print the struct's raw bytes.
void PrintTo(const Mode& mode, std::ostream* os) { *os << ModeName(mode); }

class RenderSession : public testing::TestWithParam<Mode> {};

// At 512 x 256 every texture path copies the desktop pixel for pixel, so the
// texture can be written down here and the first frame compared with the
// core's own drawing of the starting state.
TEST_P(RenderSession, FirstFrameOfA512x256DesktopIsTheCoresDrawing) {
  const Mode mode = GetParam();
  RgbImage desktop(512, 256);
  for (int32_t y = 0; y < 256; ++y) {
    for (int32_t x = 0; x < 512; ++x) {
      // The casts wrap, so red repeats in jumps of 5: x = 52 gives 260, stored as 4. Neighbouring
      // pixels differ, which makes a texture shifted by one column or row show up in the
      // comparison.
      desktop.Set(x, y,
                  {static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 3), static_cast<uint8_t>((x ^ y) & 0xF0)});
    }
  }
  Texture texture;
  if (mode.format == PixelFormat::pf16bit) {
    const std::vector<uint16_t> p = ToRgb565Pixels(desktop);
    std::copy(p.begin(), p.end(), texture.Data16());
  } else {
    const std::vector<uint8_t> p = ToPalettePixels(desktop);
    std::copy(p.begin(), p.end(), texture.Data8());
  }

  // The members go by position: screen width and height, frame width, resample, full screen,
  // format and seed. Two bools stand side by side, so swapping them would still compile.
  SessionSetup setup{512, 256, 400, mode.resample, true, mode.format, 7};
  Session session(desktop, setup);
  // The first call reports the starting state itself, before any movement is applied.
  const FrameRecord first = session.NextFrame();
  EXPECT_EQ(first.frame, 0);
  EXPECT_EQ(first.Angle, 0);
  EXPECT_EQ(first.Zoom, 64);
  EXPECT_EQ(first.PanRow, 0);
  EXPECT_EQ(first.PanCol, 0);

  MotionState start;
  // The remaining members keep their defaults, which have to agree with the zeros just checked for
  // the session.
  start.Zoom = 64;
  EXPECT_EQ(SessionFrame(session), CoreFrame(texture, start, mode.format, 400));

  const RgbImage frame = session.FrameImage();
  ASSERT_EQ(frame.width, 400);
  ASSERT_EQ(frame.height, 300);
  int lit = 0;
  for (int32_t y = 0; y < 300; ++y) {
    for (int32_t x = 0; x < 400; ++x) {
      const bool border = x < 2 || x >= 398 || y < 2 || y >= 298;
      if (border) {
        EXPECT_EQ(frame.At(x, y), Rgb{}) << x << "," << y;
      } else if (!(frame.At(x, y) == Rgb{})) {
        ++lit;
      }
    }
  }
  // Guards against two black frames passing as equal. Inside the border of 2 lie 396 * 296 =
  // 117216 pixels, so about 85 percent of them must be other than black.
  EXPECT_GT(lit, 100000);
}

// Every frame equals the core's drawing of the state the session reported for
// it (a trace line), over a desktop that is scaled and averaged or sampled.
TEST_P(RenderSession, ReportedStateReproducesEveryFrame) {
  const Mode mode = GetParam();
  // 200 x 150 enlarged four times each way gives blocks of 4 x 4 equal pixels, and the coordinates
  // stay within a byte.
  const RgbImage desktop = ScaleNearest(Coordinates(200, 150), 800, 600);
  SessionSetup setup{800, 600, 240, mode.resample, true, mode.format, 12345};
  Session session(desktop, setup);
  // Has the same desktop, setup and seed. Stepped in turn with the first, it must report the same
  // states, so motion may not depend on the clock or on anything the two sessions share.
  Session twin(desktop, setup);
  for (int i = 0; i < 40; ++i) {
    const FrameRecord r = session.NextFrame();
    MotionState state;
    state.Angle = r.Angle;
    state.Zoom = r.Zoom;
    state.PanRow = r.PanRow;
    state.PanCol = r.PanCol;
    // Takes the texture from the session, since this desktop has to be scaled and cannot be
    // written down by hand; what is tested is the drawing from the reported state.
    ASSERT_EQ(SessionFrame(session), CoreFrame(session.TextureUsed(), state, mode.format, 240)) << "frame " << i;
    const FrameRecord t = twin.NextFrame();
    ASSERT_EQ(std::tie(r.Angle, r.Zoom, r.PanRow, r.PanCol, r.WinX, r.WinY),
              std::tie(t.Angle, t.Zoom, t.PanRow, t.PanCol, t.WinX, t.WinY));
    EXPECT_GE(r.WinX, 0);
    // The 240 x 180 frame must stay whole on the 800 x 600 screen, so its left edge reaches 560 at
    // most and its top edge 420.
    EXPECT_LE(r.WinX, 800 - 240);
    EXPECT_GE(r.WinY, 0);
    EXPECT_LE(r.WinY, 600 - 180);
  }
}

// The palette format runs with resampling alone; the 16-bit format runs both ways.
INSTANTIATE_TEST_SUITE_P(Modes, RenderSession,
                         testing::Values(Mode{PixelFormat::pf16bit, true}, Mode{PixelFormat::pf16bit, false},
                                         Mode{PixelFormat::pf8bit, true}),
                         [](const testing::TestParamInfo<Mode>& testInfo) { return ModeName(testInfo.param); });

TEST(RenderSessionView, WindowedFrameSitsAtWinXWinYOnBlack) {
  const RgbImage desktop = ScaleNearest(Coordinates(64, 48), 1024, 768);
  SessionSetup setup{1024, 768, 160, true, false, PixelFormat::pf16bit, 3};
  Session windowed(desktop, setup);
  // The two sessions differ in this member alone. With equal seeds they move alike, which lets the
  // stretched picture be compared with the windowed session's frame below.
  setup.fullScreen = true;
  Session stretched(desktop, setup);
  FrameRecord r;
  for (int i = 0; i < 5; ++i) {
    // Both sessions are stepped together, and r ends as the record of the last frame, the one
    // whose position the screen picture uses.
    r = windowed.NextFrame();
    stretched.NextFrame();
  }
  EXPECT_EQ(windowed.TexturePathUsed(), TexturePath::Averaging);
  const RgbImage frame = windowed.FrameImage();
  EXPECT_EQ(windowed.ScreenImage().rgb, PlaceOnBlack(frame, 1024, 768, r.WinX, r.WinY).rgb);
  // Stretched, the frame's border becomes the screen's edge.
  const RgbImage full = stretched.ScreenImage();
  ASSERT_EQ(full.width, 1024);
  ASSERT_EQ(full.height, 768);
  for (int32_t x = 0; x < 1024; x += 37) EXPECT_EQ(full.At(x, 767), Rgb{}) << x;
  for (int32_t y = 0; y < 768; y += 37) EXPECT_EQ(full.At(0, y), Rgb{}) << y;
  // The frame is 160 x 120, so the screen's centre comes from column 512 * 160 / 1024 = 80 and row
  // 384 * 120 / 768 = 60.
  EXPECT_EQ(full.At(512, 384), frame.At(80, 60));
}

// The full-screen picture is what the saver puts on a 32-bit screen: the
// enlarger's picture of the frame, whole, at frame and screen sizes that
// divide evenly and that do not.
TEST(RenderSessionView, FullScreenIsTheEnlargersPicture) {
  // The pair 320 on 320 x 240 is one to one. 640 on 1920 x 1080 is three times across but 2.25
  // times down, so the two directions need scales of their own.
  const struct {
    int32_t frameWidth, screenWidth, screenHeight;
  } cases[] = {{160, 1024, 768}, {400, 1024, 768}, {640, 1920, 1080},
               {240, 1366, 768}, {320, 320, 240},  {560, 800, 600}};
  for (const auto& c : cases) {
    const RgbImage desktop = ScaleNearest(Coordinates(64, 48), c.screenWidth, c.screenHeight);
    Session session(desktop, {c.screenWidth, c.screenHeight, c.frameWidth, true, true, PixelFormat::pf16bit, 5});
    for (int i = 0; i < 3; ++i) session.NextFrame();

    // The first factor is widened before multiplying, so the pixel count is worked out in size_t
    // and not in 32 bits.
    std::vector<uint32_t> expected(static_cast<std::size_t>(c.screenWidth) * c.screenHeight);
    FrameEnlarger enlarger(c.frameWidth, HeightForWidth(c.frameWidth), c.screenWidth, c.screenHeight);
    // The stride is in bytes, four for each pixel, while the vector counts whole pixels; the rows
    // follow one another without a gap, as the index below expects.
    enlarger.Enlarge(session.Frame(), XrgbView{reinterpret_cast<uint8_t*>(expected.data()), c.screenWidth * 4,
                                               c.screenWidth, c.screenHeight});
    RgbImage expectedImage(c.screenWidth, c.screenHeight);
    for (int32_t y = 0; y < c.screenHeight; ++y) {
      for (int32_t x = 0; x < c.screenWidth; ++x) {
        expectedImage.Set(x, y, RgbFromXrgb(expected[static_cast<std::size_t>(y) * c.screenWidth + x]));
      }
    }
    EXPECT_EQ(session.ScreenImage().rgb, expectedImage.rgb) << c.frameWidth << " on " << c.screenWidth;
  }
}

// A palette frame's screen picture takes each screen pixel's palette entry
// of the frame pixel that the enlarging map names.
TEST(RenderSessionView, PaletteFramesShowTheirPaletteColours) {
  const RgbImage desktop = ScaleNearest(Coordinates(64, 48), 1000, 700);
  Session session(desktop, {1000, 700, 400, true, true, PixelFormat::pf8bit, 9});
  session.NextFrame();
  // The view shows the session's present frame, so the session must not be stepped again before
  // its screen picture is taken.
  const FrameView frame = session.Frame();
  const RgbImage screen = session.ScreenImage();
  for (int32_t y = 0; y < 700; ++y) {
    for (int32_t x = 0; x < 1000; ++x) {
      // The row is multiplied by the stride and not by the width, which holds with padded rows
      // too. A palette pixel is one byte, so the column is added as it is.
      const uint8_t index =
          frame.pixels[EnlargedSourceIndex(y, 300, 700) * frame.stride + EnlargedSourceIndex(x, 400, 1000)];
      ASSERT_EQ(screen.At(x, y), DisplayPalette()[index]) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace rollimar
