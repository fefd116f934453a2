// SaverRun: its set-up and frames are the core's modules run in the saver's
// order with one generator, it refuses every use before its set-up, it draws
// into a shell's memory when given it, and it tells where the frame goes and
// what figure it carries.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pixel_buffer.h"
#include "rotozoom.h"
#include "saver_error.h"
#include "saver_run.h"

namespace rollimar {
namespace {

// A desktop snapshot of busy pixels, the same for every run of the tests.
PixelBuffer Desktop(int32_t width, int32_t height, PixelFormat format) {
  PixelBuffer desktop(width, height, format);
  std::vector<uint8_t>& bytes = desktop.Bytes();
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  return desktop;
}

TSaverSettings Settings(int32_t width, bool fullScreen, bool resample = true, bool showFps = false) {
  TSaverSettings settings = DefaultSettings();
  settings.Width = width;
  settings.Height = HeightForWidth(width);
  settings.FullScreen = fullScreen;
  settings.Resample = resample;
  settings.ShowFPS = showFps;
  return settings;
}

std::vector<uint8_t> Pixels(const FrameView& frame) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < frame.height; ++y) {
    const uint8_t* row = frame.pixels + y * frame.stride;
    out.insert(out.end(), row, row + frame.width * BytesPerPixel(frame.format));
  }
  return out;
}

// The same run put together by hand from the modules.
TEST(SaverRun, FramesAreTheModulesRunInTheSaversOrder) {
  const struct {
    PixelFormat format;
    bool resample;
    bool previewing;
    TexturePath path;
  } cases[] = {{PixelFormat::pf16bit, true, false, TexturePath::Averaging},
               {PixelFormat::pf16bit, false, false, TexturePath::Nearest16},
               {PixelFormat::pf16bit, true, true, TexturePath::Nearest16},
               {PixelFormat::pf8bit, true, false, TexturePath::Nearest8}};
  for (const auto& c : cases) {
    const PixelBuffer desktop = Desktop(800, 600, c.format);
    const TSaverSettings settings = Settings(240, true, c.resample);
    SaverRun run(settings, RunScreen{800, 600, c.previewing ? 152 : 800, c.previewing ? 112 : 600, c.previewing}, 77);
    EXPECT_EQ(run.NeedsWaitNotice(c.format), c.path == TexturePath::Averaging);
    run.SetUp(desktop.Snapshot());
    ASSERT_EQ(run.TexturePathUsed(), c.path);
    ASSERT_EQ(run.FrameFormat(), c.format);

    Texture texture;
    BuildTexture(desktop.Snapshot(), c.path, texture);
    EXPECT_TRUE(run.TextureUsed().words == texture.words);
    SeededRandom random(77);
    const MotionBounds bounds{800, 600, 240, 180};
    MotionState motion;
    InitMotion(motion, bounds, random);
    std::vector<uint8_t> frame(240u * 180u * static_cast<std::size_t>(BytesPerPixel(c.format)), 0);
    const FrameView view{frame.data(), 240 * BytesPerPixel(c.format), 240, 180, c.format};
    const TrigTables tables = FillTrigTables();
    for (int i = 0; i < 30; ++i) {
      run.RenderFrame();
      RenderFrame(texture, tables, motion, bounds, random, view);
      ASSERT_EQ(Pixels(run.Frame()), frame) << "frame " << i;
      ASSERT_EQ(run.Motion().WinX, motion.WinX);
      ASSERT_EQ(run.Motion().WinY, motion.WinY);
    }
  }
}

// A shell's frame memory with padded rows is cleared and then drawn into; the
// padding stays the shell's.
TEST(SaverRun, DrawsIntoTheShellsFrameMemory) {
  const PixelBuffer desktop = Desktop(1024, 768, PixelFormat::pf16bit);
  SaverRun run(Settings(160, true), RunScreen{1024, 768, 1024, 768, false}, 5);
  std::vector<uint8_t> memory(static_cast<std::size_t>(324) * 120, 0xAB);
  const FrameView buffer{memory.data(), 324, 160, 120, PixelFormat::pf16bit};
  run.SetUp(desktop.Snapshot(), buffer);
  for (int32_t y = 0; y < 120; ++y) {
    for (int32_t x = 0; x < 324; ++x) {
      ASSERT_EQ(memory[static_cast<std::size_t>(y) * 324 + x], x < 320 ? 0 : 0xAB) << x << "," << y;
    }
  }
  run.RenderFrame();
  EXPECT_EQ(run.Frame().pixels, memory.data());
  EXPECT_NE(memory[static_cast<std::size_t>(60) * 324 + 160], 0);
  EXPECT_EQ(memory[322], 0xAB);
}

TEST(SaverRun, PlacementFollowsFullScreenAndThePreview) {
  const PixelBuffer desktop = Desktop(1024, 768, PixelFormat::pf16bit);
  SaverRun windowed(Settings(400, false), RunScreen{1024, 768, 1024, 768, false}, 9);
  windowed.SetUp(desktop.Snapshot());
  for (int i = 0; i < 3; ++i) windowed.RenderFrame();
  const FramePlacement place = windowed.Placement();
  EXPECT_FALSE(place.stretched);
  EXPECT_EQ(place.left, windowed.Motion().WinX);
  EXPECT_EQ(place.top, windowed.Motion().WinY);
  EXPECT_EQ(place.width, 400);
  EXPECT_EQ(place.height, 300);
  EXPECT_FALSE(windowed.Presentation(ScreenFormat::Xrgb8888).stretched);

  SaverRun full(Settings(400, true), RunScreen{1024, 768, 1024, 768, false}, 9);
  full.SetUp(desktop.Snapshot());
  const FramePlacement stretched = full.Placement();
  EXPECT_TRUE(stretched.stretched);
  EXPECT_EQ(stretched.width, 1024);
  EXPECT_EQ(stretched.height, 768);

  // The preview stretches over the host's box even when FullScreen is off,
  // while the motion keeps the bounds of the screen.
  SaverRun preview(Settings(400, false), RunScreen{1024, 768, 152, 112, true}, 9);
  preview.SetUp(desktop.Snapshot());
  const FramePlacement box = preview.Placement();
  EXPECT_TRUE(box.stretched);
  EXPECT_EQ(box.width, 152);
  EXPECT_EQ(box.height, 112);
  EXPECT_EQ(preview.Bounds().screenWidth, 1024);
  const PresentationSetup presentation = preview.Presentation(ScreenFormat::Rgb565);
  EXPECT_EQ(presentation.screenWidth, 152);
  EXPECT_EQ(presentation.frameHeight, 300);
}

// A primary of 800x600 at window (1024, 0) with a larger monitor left of it:
// full screen stretches over each monitor at its size; windowed, the frame
// drifts within the primary's bounds, offset by its place in the window,
// and the other monitor is black.
TEST(SaverRun, MonitorShowsOfTwoMonitors) {
  const PixelBuffer desktop = Desktop(800, 600, PixelFormat::pf16bit);
  const std::vector<MonitorRect> monitors{{1024, 0, 800, 600}, {0, 0, 1024, 768}};
  SaverRun full(Settings(400, true), RunScreen{800, 600, 1824, 768, false, monitors}, 3);
  full.SetUp(desktop.Snapshot());
  const std::vector<MonitorShow> stretched = full.MonitorShows();
  ASSERT_EQ(stretched.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(stretched[i].monitor.left, monitors[i].left);
    EXPECT_FALSE(stretched[i].black);
    EXPECT_TRUE(stretched[i].placement.stretched);
    EXPECT_EQ(stretched[i].placement.width, monitors[i].width);
    EXPECT_EQ(stretched[i].placement.height, monitors[i].height);
  }
  EXPECT_EQ(full.Presentation(ScreenFormat::Xrgb8888, 1024, 768).screenHeight, 768);

  SaverRun windowed(Settings(400, false), RunScreen{800, 600, 1824, 768, false, monitors}, 3);
  windowed.SetUp(desktop.Snapshot());
  EXPECT_EQ(windowed.Bounds().screenWidth, 800);
  for (int i = 0; i < 300; ++i) {
    windowed.RenderFrame();
    const std::vector<MonitorShow> shows = windowed.MonitorShows();
    ASSERT_EQ(shows.size(), 2u);
    EXPECT_FALSE(shows[0].black);
    EXPECT_TRUE(shows[1].black);
    const FramePlacement& place = shows[0].placement;
    EXPECT_FALSE(place.stretched);
    EXPECT_EQ(place.left, windowed.Motion().WinX);
    ASSERT_GE(place.left, 0);
    ASSERT_LE(place.left + place.width, 800);
    ASSERT_LE(place.top + place.height, 600);
  }
}

// Without a monitor list the window is the one monitor, as in the preview.
TEST(SaverRun, OneMonitorIsTheWindow) {
  const PixelBuffer desktop = Desktop(1024, 768, PixelFormat::pf16bit);
  SaverRun preview(Settings(400, false), RunScreen{1024, 768, 152, 112, true}, 9);
  preview.SetUp(desktop.Snapshot());
  const std::vector<MonitorShow> shows = preview.MonitorShows();
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0].monitor.width, 152);
  EXPECT_EQ(shows[0].monitor.height, 112);
  EXPECT_TRUE(shows[0].placement.stretched);
  EXPECT_EQ(shows[0].placement.width, 152);
}

TEST(SaverRun, FigureOnlyWithShowFpsAndACountedFrame) {
  const PixelBuffer desktop = Desktop(640, 480, PixelFormat::pf16bit);
  SaverRun quiet(Settings(160, true, true, false), RunScreen{640, 480, 640, 480, false}, 1);
  SaverRun shown(Settings(160, true, true, true), RunScreen{640, 480, 640, 480, false}, 1);
  for (SaverRun* run : {&quiet, &shown}) {
    run->SetUp(desktop.Snapshot());
    run->RenderFrame();
    EXPECT_EQ(run->FigureText(), std::nullopt);
    run->CountFrame(100, 100);  // within one tick: not counted
    run->CountFrame(100, 125);
  }
  EXPECT_EQ(quiet.FigureText(), std::nullopt);
  EXPECT_EQ(shown.FigureText(), std::optional<std::string>(" 40"));
}

// A window that follows the screen: after a resize the frame drifts within
// the new bounds from the next advance on.
TEST(SaverRun, ResizeMovesTheBounds) {
  const PixelBuffer desktop = Desktop(1920, 1080, PixelFormat::pf16bit);
  SaverRun run(Settings(320, false), RunScreen{1920, 1080, 1920, 1080, false}, 21);
  run.SetUp(desktop.Snapshot());
  run.Resize(480, 400);
  EXPECT_EQ(run.Bounds().screenWidth, 480);
  EXPECT_EQ(run.Bounds().screenHeight, 400);
  EXPECT_EQ(run.Presentation(ScreenFormat::Xrgb8888).screenWidth, 480);
  for (int i = 0; i < 200; ++i) {
    run.RenderFrame();
    ASSERT_GE(run.Motion().WinX, 0);
    ASSERT_LE(run.Motion().WinX, 480 - 320) << i;
    ASSERT_GE(run.Motion().WinY, 0);
    ASSERT_LE(run.Motion().WinY, 400 - 240) << i;
  }
}

// A display change while the run goes on: a windowed run that drifted near
// the right of a 1920x1080 primary takes a 1024x768 primary with a monitor
// added left of it. The texture and the frame's place stay until the next
// advance, which brings the frame back inside the new primary; the monitors
// show what the new screen says. A preview stays a preview.
TEST(SaverRun, TakeScreenFollowsADisplayChange) {
  const PixelBuffer desktop = Desktop(1920, 1080, PixelFormat::pf16bit);
  SaverRun run(Settings(640, false), RunScreen{1920, 1080, 1920, 1080, false}, 5);
  run.SetUp(desktop.Snapshot());
  for (int i = 0; i < 2000 && run.Motion().WinX <= 1024 - 640; ++i) run.RenderFrame();
  ASSERT_GT(run.Motion().WinX, 1024 - 640) << "the frame never left the new bounds; pick another seed";
  const Texture texture = run.TextureUsed();
  const MotionState before = run.Motion();

  const std::vector<MonitorRect> monitors{{1280, 0, 1024, 768}, {0, 0, 1280, 1024}};
  run.TakeScreen(RunScreen{1024, 768, 2304, 1024, true, monitors});
  EXPECT_EQ(run.Motion().WinX, before.WinX);
  EXPECT_EQ(run.Motion().WinY, before.WinY);
  EXPECT_EQ(run.TextureUsed().words, texture.words);
  EXPECT_FALSE(run.Screen().previewing);
  EXPECT_EQ(run.Bounds().screenWidth, 1024);
  EXPECT_EQ(run.Bounds().screenHeight, 768);
  EXPECT_EQ(run.Presentation(ScreenFormat::Xrgb8888).screenWidth, 2304);
  for (int i = 0; i < 300; ++i) {
    run.RenderFrame();
    const std::vector<MonitorShow> shows = run.MonitorShows();
    ASSERT_EQ(shows.size(), 2u);
    EXPECT_EQ(shows[0].monitor.left, 1280);
    EXPECT_FALSE(shows[0].black);
    EXPECT_TRUE(shows[1].black);
    ASSERT_GE(shows[0].placement.left, 0) << i;
    ASSERT_LE(shows[0].placement.left + 640, 1024) << i;
    ASSERT_GE(shows[0].placement.top, 0) << i;
    ASSERT_LE(shows[0].placement.top + 480, 768) << i;
  }

  SaverRun preview(Settings(160, true), RunScreen{1920, 1080, 152, 112, true}, 5);
  preview.SetUp(desktop.Snapshot());
  preview.TakeScreen(RunScreen{1024, 768, 200, 150, false, {}});
  EXPECT_TRUE(preview.Screen().previewing);
  EXPECT_EQ(preview.Placement().width, 200);
}

// Every use that needs the set-up is refused before it, and so is a second
// set-up or a frame buffer that does not fit the frame.
TEST(SaverRun, RefusesUseBeforeTheSetUp) {
  const PixelBuffer desktop = Desktop(640, 480, PixelFormat::pf16bit);
  SaverRun run(Settings(160, false), RunScreen{640, 480, 640, 480, false}, 1);
  EXPECT_FALSE(run.IsSetUp());
  EXPECT_THROW(run.RenderFrame(), SaverError);
  EXPECT_THROW(run.Placement(), SaverError);
  EXPECT_THROW(run.MonitorShows(), SaverError);
  EXPECT_THROW(run.Presentation(ScreenFormat::Xrgb8888), SaverError);
  EXPECT_THROW(run.Presentation(ScreenFormat::Rgb565, 320, 240), SaverError);
  EXPECT_THROW(run.Frame(), SaverError);
  EXPECT_THROW(run.FrameFormat(), SaverError);
  EXPECT_THROW(run.TexturePathUsed(), SaverError);
  EXPECT_THROW(run.TextureUsed(), SaverError);
  EXPECT_THROW(run.Motion(), SaverError);
  try {
    run.RenderFrame();
  } catch (const SaverError& error) {
    EXPECT_STREQ(error.what(), "RenderFrame needs the run set up first");
  }

  std::vector<uint8_t> memory(320u * 120u);
  const struct {
    int32_t width, height;
    std::ptrdiff_t stride;
    PixelFormat format;
  } misfits[] = {{160, 119, 320, PixelFormat::pf16bit},
                 {161, 120, 322, PixelFormat::pf16bit},
                 {160, 120, 318, PixelFormat::pf16bit},
                 {160, 120, 320, PixelFormat::pf8bit}};
  for (const auto& m : misfits) {
    EXPECT_THROW(run.SetUp(desktop.Snapshot(), FrameView{memory.data(), m.stride, m.width, m.height, m.format}),
                 SaverError)
        << m.width << "x" << m.height;
    EXPECT_FALSE(run.IsSetUp());
  }

  run.SetUp(desktop.Snapshot());
  EXPECT_TRUE(run.IsSetUp());
  EXPECT_NO_THROW(run.RenderFrame());
  EXPECT_THROW(run.SetUp(desktop.Snapshot()), SaverError);
}

}  // namespace
}  // namespace rollimar
