// The presentation of a frame on a screen picture: stretched through the
// enlarging map or placed at its own size on black, in every pair of frame
// and screen formats, compared pixel by pixel with a model written here.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "enlarge.h"
#include "presentation.h"

namespace rollimar {
namespace {

struct FrameBytes {
  FrameBytes(int32_t width, int32_t height, PixelFormat format, std::mt19937& random)
      : bytes(static_cast<std::size_t>(width * BytesPerPixel(format) + 3) * height) {
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    view = FrameView{bytes.data(), width * BytesPerPixel(format) + 3, width, height, format};
  }
  uint32_t At(int32_t x, int32_t y) const {
    const uint8_t* at = view.pixels + y * view.stride + x * BytesPerPixel(view.format);
    return view.format == PixelFormat::pf8bit ? *at : uint32_t{at[0]} | uint32_t{at[1]} << 8;
  }
  std::vector<uint8_t> bytes;
  FrameView view;
};

// A screen picture full of noise, so that pixels left unwritten show.
struct ScreenBytes {
  ScreenBytes(int32_t width, int32_t height, ScreenFormat format, std::mt19937& random)
      : pixelSize(ScreenBytesPerPixel(format)), bytes(static_cast<std::size_t>(width * pixelSize + 5) * height) {
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    view = ScreenView{bytes.data(), width * pixelSize + 5, width, height, format};
  }
  uint32_t At(int32_t x, int32_t y) const {
    uint32_t value = 0;
    std::memcpy(&value, view.pixels + y * view.stride + x * pixelSize, static_cast<std::size_t>(pixelSize));
    return value;
  }
  int32_t pixelSize;
  std::vector<uint8_t> bytes;
  ScreenView view;
};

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
      const FrameBytes frame(s.frameWidth, s.frameHeight, p.frame, random);
      ScreenBytes screen(s.screenWidth, s.screenHeight, p.screen, random);
      const std::vector<uint8_t> before = screen.bytes;
      FramePresenter presenter(SetupFor(s, p, true, palette));
      presenter.Present(frame.view, FramePlacement{}, screen.view);
      for (int32_t y = 0; y < s.screenHeight; ++y) {
        const int32_t fy = EnlargedSourceIndex(y, s.frameHeight, s.screenHeight);
        for (int32_t x = 0; x < s.screenWidth; ++x) {
          const int32_t fx = EnlargedSourceIndex(x, s.frameWidth, s.screenWidth);
          ASSERT_EQ(screen.At(x, y), Shown(frame.At(fx, fy), p.frame, p.screen, palette))
              << s.frameWidth << "x" << s.frameHeight << " on " << s.screenWidth << "x" << s.screenHeight << " format "
              << static_cast<int>(p.screen) << " at (" << x << ", " << y << ")";
        }
        // The padding after each screen row is not the screen's.
        const std::size_t rowEnd = static_cast<std::size_t>(y * screen.view.stride + s.screenWidth * screen.pixelSize);
        ASSERT_TRUE(std::equal(screen.bytes.begin() + static_cast<std::ptrdiff_t>(rowEnd),
                               screen.bytes.begin() + static_cast<std::ptrdiff_t>(rowEnd) + 5,
                               before.begin() + static_cast<std::ptrdiff_t>(rowEnd)));
      }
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
    FramePresenter presenter(SetupFor(s, p, false, palette));
    for (const auto& place : places) {
      const FrameBytes frame(s.frameWidth, s.frameHeight, p.frame, random);
      ScreenBytes screen(s.screenWidth, s.screenHeight, p.screen, random);
      presenter.Present(frame.view, FramePlacement{false, place.left, place.top, s.frameWidth, s.frameHeight},
                        screen.view);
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
  EXPECT_THROW(FramePresenter{setup}, std::invalid_argument);
}

}  // namespace
}  // namespace rollimar
