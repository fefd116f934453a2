// The saver's set-up and frame loop over plain memory: snapshot, texture,
// tables, motion, then RenderFrame per frame, with the presentation of the
// frame imitated in RGB.
#include "session.h"

#include "settings.h"

namespace rollimar {

Session::Session(const RgbImage& desktop, const SessionSetup& setup)
    : setup_(setup),
      frameHeight_(HeightForWidth(setup.frameWidth)),
      path_(ChooseTexturePath(setup.resample, setup.format, /*previewing=*/false)),
      texture_(std::make_unique<Texture>()),
      tables_(FillTrigTables()),
      bounds_{setup.screenWidth, setup.screenHeight, setup.frameWidth, frameHeight_},
      random_(setup.seed) {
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
    snapshot.stride = std::ptrdiff_t{desktop.width} * 2;
  } else {
    pixels8 = ToPalettePixels(desktop);
    snapshot.pixels = pixels8.data();
    snapshot.stride = desktop.width;
  }
  BuildTexture(snapshot, path_, *texture_);

  const std::size_t n =
      static_cast<std::size_t>(setup.frameWidth) * static_cast<std::size_t>(frameHeight_);
  if (setup.format == PixelFormat::pf16bit) {
    frame16_.assign(n, 0);
  } else {
    frame8_.assign(n, 0);
  }
  InitMotion(motion_, bounds_, random_);
}

FrameView Session::Frame() {
  FrameView view;
  view.width = setup_.frameWidth;
  view.height = frameHeight_;
  view.format = setup_.format;
  if (setup_.format == PixelFormat::pf16bit) {
    view.pixels = reinterpret_cast<uint8_t*>(frame16_.data());
    view.stride = std::ptrdiff_t{setup_.frameWidth} * 2;
  } else {
    view.pixels = frame8_.data();
    view.stride = setup_.frameWidth;
  }
  return view;
}

FrameRecord Session::NextFrame() {
  FrameRecord record;
  record.frame = framesDrawn_++;
  record.Angle = motion_.Angle;
  record.Zoom = motion_.Zoom;
  record.PanRow = motion_.PanRow;
  record.PanCol = motion_.PanCol;
  RenderFrame(*texture_, tables_, motion_, bounds_, random_, Frame());
  // The saver shows the frame where the advance has just moved it.
  record.WinX = motion_.WinX;
  record.WinY = motion_.WinY;
  return record;
}

RgbImage Session::FrameImage() const {
  if (setup_.format == PixelFormat::pf16bit) {
    return FromRgb565Pixels(frame16_.data(), setup_.frameWidth, frameHeight_);
  }
  return FromPalettePixels(frame8_.data(), setup_.frameWidth, frameHeight_);
}

RgbImage Session::FullScreenImage() const {
  return ScaleNearest(FrameImage(), setup_.screenWidth, setup_.screenHeight);
}

RgbImage Session::WindowedImage() const {
  return PlaceOnBlack(FrameImage(), setup_.screenWidth, setup_.screenHeight, motion_.WinX,
                      motion_.WinY);
}

}  // namespace rollimar
