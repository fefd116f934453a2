// The run set up from a picture instead of a
// screen capture, and the screen pictures the presentation makes of a frame.
#include "session.h"

#include "settings.h"

namespace rollimar {

namespace {

TSaverSettings SettingsOf(const SessionSetup& setup) {
  TSaverSettings settings = DefaultSettings();
  settings.Width = setup.frameWidth;
  settings.Height = HeightForWidth(setup.frameWidth);
  settings.Resample = setup.resample;
  settings.FullScreen = setup.fullScreen;
  settings.ShowFPS = false;
  return settings;
}

}  // namespace

Session::Session(const RgbImage& desktop, const SessionSetup& setup)
    : run_(SettingsOf(setup),
           RunScreen{setup.screenWidth, setup.screenHeight, setup.screenWidth, setup.screenHeight, false}, setup.seed) {
  // The snapshot lives only for the texture build, like the saver's copy of
  // the screen.
  SnapshotView snapshot;
  snapshot.width = desktop.width;
  snapshot.height = desktop.height;
  snapshot.format = setup.format;
  std::vector<uint16_t> pixels16;
  std::vector<uint8_t> pixels8;
  if (setup.format == PixelFormat::pf16bit) {
    pixels16 = ToRgb565Pixels(desktop);
    snapshot.pixels = reinterpret_cast<const uint8_t*>(pixels16.data());
  } else {
    pixels8 = ToPalettePixels(desktop);
    snapshot.pixels = pixels8.data();
  }
  snapshot.stride = std::ptrdiff_t{desktop.width} * BytesPerPixel(setup.format);

  run_.SetUp(snapshot);

  screenComposer_.emplace(run_.Presentation(ScreenFormat::Xrgb8888, DisplayXrgbPalette()));
}

FrameRecord Session::NextFrame() {
  const MotionState& motion = run_.Motion();
  FrameRecord record;
  record.frame = framesDrawn_++;
  record.Angle = motion.Angle;
  record.Zoom = motion.Zoom;
  record.PanRow = motion.PanRow;
  record.PanCol = motion.PanCol;
  run_.RenderFrame();
  // The saver shows the frame where the advance has just moved it.
  record.WinX = motion.WinX;
  record.WinY = motion.WinY;
  return record;
}

ScreenView Session::Screen(int32_t width, int32_t height) {
  screen_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  return ScreenView{reinterpret_cast<uint8_t*>(screen_.data()), std::ptrdiff_t{width} * 4, width, height,
                    ScreenFormat::Xrgb8888};
}

RgbImage Session::FrameImage() {
  const ScreenView view = Screen(run_.FrameWidth(), run_.FrameHeight());
  ConvertFrame(screenComposer_->Setup(), run_.Frame(), view);
  return FromXrgbPixels(view);
}

RgbImage Session::ScreenImage() {
  const ScreenView view = Screen(run_.Screen().windowWidth, run_.Screen().windowHeight);
  screenComposer_->Compose(run_.Frame(), run_.Placement(), view);
  return FromXrgbPixels(view);
}

}  // namespace rollimar
