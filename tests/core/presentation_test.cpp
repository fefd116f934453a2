// The presentation of a frame on a screen picture: stretched through the
// enlarging map or placed at its own size on black, in every pair of frame
// and screen formats, compared pixel by pixel with a model written here.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "enlarge.h"
#include "pixel_buffer.h"
#include "presentation.h"

namespace rollimar {
namespace {

// Frames and screens with padding after every row, filled with noise so
// that pixels left unwritten show.
PixelBuffer NoiseFrame(int32_t width, int32_t height, PixelFormat format, std::mt19937& random) {
  return PixelBuffer::Noise(width, height, BytesPerPixel(format), 3, random);
}

PixelBuffer NoiseScreen(int32_t width, int32_t height, ScreenFormat format, std::mt19937& random) {
  return PixelBuffer::Noise(width, height, ScreenBytesPerPixel(format), 5, random);
}

XrgbPalette NoisePalette(std::mt19937& random) {
  XrgbPalette palette;
  for (uint32_t& entry : palette) entry = random() & 0xFFFFFFu;
  return palette;
}

// What one frame pixel looks like on the screen.
uint32_t Shown(uint32_t pixel, PixelFormat frame, ScreenFormat screen, const XrgbPalette& palette) {
  if (frame == PixelFormat::pf8bit) {
    if (screen == ScreenFormat::Index8) return pixel;
    const uint32_t xrgb = palette[pixel];
    if (screen == ScreenFormat::Xrgb8888) return xrgb;
    const uint32_t r = xrgb >> 16 & 0xFF, g = xrgb >> 8 & 0xFF, b = xrgb & 0xFF;
    return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
  }
  return screen == ScreenFormat::Xrgb8888 ? Xrgb8888From565(static_cast<uint16_t>(pixel)) : pixel;
}

struct Pairing {
  PixelFormat frame;
  ScreenFormat screen;
};
constexpr Pairing kPairings[] = {{PixelFormat::pf16bit, ScreenFormat::Xrgb8888},
                                 {PixelFormat::pf16bit, ScreenFormat::Rgb565},
                                 {PixelFormat::pf8bit, ScreenFormat::Xrgb8888},
                                 {PixelFormat::pf8bit, ScreenFormat::Rgb565},
                                 {PixelFormat::pf8bit, ScreenFormat::Index8}};

struct Sizes {
  int32_t frameWidth, frameHeight, screenWidth, screenHeight;
};
// Enlarging evenly and unevenly, the identity, and shrinking on one or both
// axes (a window smaller than the frame).
constexpr Sizes kSizes[] = {{160, 120, 1024, 768}, {400, 300, 1366, 768}, {640, 480, 640, 480},
                            {7, 5, 23, 10},        {400, 300, 152, 112},  {640, 480, 800, 300}};

PresentationSetup SetupFor(const Sizes& s, const Pairing& p, bool stretched, const XrgbPalette& palette) {
  return PresentationSetup{s.frameWidth,   s.frameHeight, p.frame,   s.screenWidth,
                           s.screenHeight, p.screen,      stretched, palette};
}

TEST(Presentation, StretchedScreenShowsTheMappedFramePixels) {
  std::mt19937 random(3);
  const XrgbPalette palette = NoisePalette(random);
  for (const Sizes& s : kSizes) {
    for (const Pairing& p : kPairings) {
      PixelBuffer frame = NoiseFrame(s.frameWidth, s.frameHeight, p.frame, random);
      PixelBuffer screen = NoiseScreen(s.screenWidth, s.screenHeight, p.screen, random);
      const PixelBuffer before = screen;
      ScreenComposer composer(SetupFor(s, p, true, palette));
      composer.Compose(frame.Frame(), FramePlacement{}, screen.Screen());
      for (int32_t y = 0; y < s.screenHeight; ++y) {
        const int32_t fy = EnlargedSourceIndex(y, s.frameHeight, s.screenHeight);
        for (int32_t x = 0; x < s.screenWidth; ++x) {
          const int32_t fx = EnlargedSourceIndex(x, s.frameWidth, s.screenWidth);
          ASSERT_EQ(screen.At(x, y), Shown(frame.At(fx, fy), p.frame, p.screen, palette))
              << s.frameWidth << "x" << s.frameHeight << " on " << s.screenWidth << "x" << s.screenHeight << " format "
              << static_cast<int>(p.screen) << " at (" << x << ", " << y << ")";
        }
      }
      // The padding after each screen row is not the screen's.
      ASSERT_TRUE(screen.OutsideUnchanged(before));
    }
  }
}

TEST(Presentation, WindowedScreenIsBlackAroundTheClippedFrame) {
  std::mt19937 random(4);
  const XrgbPalette palette = NoisePalette(random);
  const Sizes s{40, 30, 100, 60};
  const struct {
    int32_t left, top;
  } places[] = {{0, 0}, {60, 30}, {13, 7}, {-5, -3}, {90, 50}, {100, 60}, {-40, 0}, {30, -30}};
  for (const Pairing& p : kPairings) {
    ScreenComposer composer(SetupFor(s, p, false, palette));
    for (const auto& place : places) {
      PixelBuffer frame = NoiseFrame(s.frameWidth, s.frameHeight, p.frame, random);
      PixelBuffer screen = NoiseScreen(s.screenWidth, s.screenHeight, p.screen, random);
      composer.Compose(frame.Frame(), FramePlacement{false, place.left, place.top, s.frameWidth, s.frameHeight},
                       screen.Screen());
      for (int32_t y = 0; y < s.screenHeight; ++y) {
        for (int32_t x = 0; x < s.screenWidth; ++x) {
          const int32_t fx = x - place.left, fy = y - place.top;
          const bool inside = fx >= 0 && fx < s.frameWidth && fy >= 0 && fy < s.frameHeight;
          ASSERT_EQ(screen.At(x, y), inside ? Shown(frame.At(fx, fy), p.frame, p.screen, palette) : 0u)
              << "frame at (" << place.left << ", " << place.top << "), pixel (" << x << ", " << y << ")";
        }
      }
    }
  }
}

TEST(Presentation, ASixteenBitFrameHasNoPaletteScreen) {
  PresentationSetup setup{400, 300, PixelFormat::pf16bit, 1024, 768, ScreenFormat::Index8, true, {}};
  EXPECT_THROW(ScreenComposer{setup}, std::invalid_argument);
}

// The frame at its own size in each screen format, into a larger screen
// whose other pixels stay as they were.
TEST(Presentation, ConvertFrameAtItsOwnSize) {
  std::mt19937 random(5);
  const XrgbPalette palette = NoisePalette(random);
  const Sizes s{23, 17, 30, 20};
  for (const Pairing& p : kPairings) {
    PixelBuffer frame = NoiseFrame(s.frameWidth, s.frameHeight, p.frame, random);
    PixelBuffer screen = NoiseScreen(s.screenWidth, s.screenHeight, p.screen, random);
    const PixelBuffer before = screen;
    ConvertFrame(SetupFor(s, p, false, palette), frame.Frame(), screen.Screen());
    for (int32_t y = 0; y < s.screenHeight; ++y) {
      for (int32_t x = 0; x < s.screenWidth; ++x) {
        const bool inside = x < s.frameWidth && y < s.frameHeight;
        ASSERT_EQ(screen.At(x, y), inside ? Shown(frame.At(x, y), p.frame, p.screen, palette) : before.At(x, y))
            << "format " << static_cast<int>(p.screen) << " at (" << x << ", " << y << ")";
      }
    }
  }
  PixelBuffer frame = NoiseFrame(4, 3, PixelFormat::pf16bit, random);
  PixelBuffer screen = NoiseScreen(4, 3, ScreenFormat::Index8, random);
  EXPECT_THROW(ConvertFrame(PresentationSetup{4, 3, PixelFormat::pf16bit, 4, 3, ScreenFormat::Index8, false, {}},
                            frame.Frame(), screen.Screen()),
               std::invalid_argument);
}

// The top bits of each channel; the 5-6-5 pixels' own colours come back.
TEST(Presentation, Rgb565FromXrgbKeepsTheTopBits) {
  const struct {
    uint32_t xrgb;
    uint16_t rgb565;
  } cases[] = {{0x000000, 0x0000}, {0xFFFFFF, 0xFFFF}, {0xFF0000, 0xF800}, {0x00FF00, 0x07E0},
               {0x0000FF, 0x001F}, {0x070307, 0x0000}, {0x080408, 0x0821}, {0xFF123456, 0x11AA}};
  for (const auto& c : cases) EXPECT_EQ(Rgb565FromXrgb(c.xrgb), c.rgb565) << std::hex << c.xrgb;
  for (uint32_t pixel = 0; pixel <= 0xFFFF; ++pixel) {
    ASSERT_EQ(Rgb565FromXrgb(Xrgb8888From565(static_cast<uint16_t>(pixel))), pixel);
  }
}

// What turns black around a frame at its own size: every pixel of the
// window outside the frame when nothing was shown, else exactly the pixels
// of the last place the new one does not cover, and never a pixel twice.
TEST(Presentation, BlackAroundIsWhatTheFrameDoesNotCover) {
  constexpr int32_t kWidth = 50, kHeight = 40;
  const PixelRect now{12, 9, 20, 15};
  const std::optional<PixelRect> lasts[] = {std::nullopt,
                                            PixelRect{12, 9, 20, 15},
                                            PixelRect{10, 7, 20, 15},
                                            PixelRect{14, 11, 20, 15},
                                            PixelRect{13, 7, 20, 15},
                                            PixelRect{40, 30, 20, 15},
                                            PixelRect{-5, -3, 20, 15},
                                            PixelRect{0, 0, kWidth, kHeight}};
  const auto inside = [](const PixelRect& r, int32_t x, int32_t y) {
    return x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height;
  };
  for (const std::optional<PixelRect>& last : lasts) {
    std::vector<int> painted(kWidth * kHeight, 0);
    for (const PixelRect& piece : BlackAround(last, now, kWidth, kHeight)) {
      ASSERT_GT(piece.width, 0);
      ASSERT_GT(piece.height, 0);
      for (int32_t y = piece.top; y < piece.top + piece.height; ++y) {
        for (int32_t x = piece.left; x < piece.left + piece.width; ++x) {
          ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << x << "," << y;
          ++painted[y * kWidth + x];
        }
      }
    }
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const bool wanted = !inside(now, x, y) && (!last || inside(*last, x, y));
        ASSERT_EQ(painted[y * kWidth + x], wanted ? 1 : 0)
            << "last " << (last ? last->left : -99) << "," << (last ? last->top : -99) << " pixel " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace rollimar
