// The run's set-up steps and its frame step over the core's modules: texture
// build, trig tables, motion, renderer and the frame-rate count.
#include "saver_run.h"

#include <cassert>
#include <cstring>

#include "rotozoom.h"

namespace rollimar {

SaverRun::SaverRun(const TSaverSettings& settings, const RunScreen& screen, uint32_t seed)
    : settings_(settings),
      screen_(screen),
      frameWidth_(settings.Width),
      frameHeight_(HeightForWidth(settings.Width)),
      random_(seed),
      texture_(std::make_unique<Texture>()),
      bounds_{screen.width, screen.height, frameWidth_, frameHeight_} {}

SaverRun::~SaverRun() = default;

TexturePath SaverRun::ChoosePath(PixelFormat snapshotFormat) {
  path_ = ChooseTexturePath(settings_.Resample, snapshotFormat, screen_.previewing);
  return path_;
}

void SaverRun::BuildTexture(const SnapshotView& snapshot) {
  frameFormat_ = snapshot.format;
  rollimar::BuildTexture(snapshot, path_, *texture_);
}

void SaverRun::MakeFrame() {
  const std::ptrdiff_t stride = std::ptrdiff_t{frameWidth_} * BytesPerPixel(frameFormat_);
  ownFrame_.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(frameHeight_), 0);
  frame_ = FrameView{ownFrame_.data(), stride, frameWidth_, frameHeight_, frameFormat_};
}

void SaverRun::MakeFrame(const FrameView& buffer) {
  assert(buffer.width == frameWidth_ && buffer.height == frameHeight_ && buffer.format == frameFormat_);
  ownFrame_.clear();
  frame_ = buffer;
  const std::size_t rowBytes = static_cast<std::size_t>(frameWidth_) * BytesPerPixel(frameFormat_);
  for (int32_t y = 0; y < frameHeight_; ++y) std::memset(frame_.pixels + y * frame_.stride, 0, rowBytes);
}

void SaverRun::FillTables() { tables_ = FillTrigTables(); }

void SaverRun::InitMotion() { rollimar::InitMotion(motion_, bounds_, random_); }

void SaverRun::RenderFrame() { rollimar::RenderFrame(*texture_, tables_, motion_, bounds_, random_, frame_); }

std::optional<std::string> SaverRun::FigureText() const {
  if (!settings_.ShowFPS) return std::nullopt;
  return frameRate_.Figure();
}

FramePlacement SaverRun::Placement() const {
  if (settings_.FullScreen || screen_.previewing) {
    return FramePlacement{true, 0, 0, screen_.windowWidth, screen_.windowHeight};
  }
  return FramePlacement{false, motion_.WinX, motion_.WinY, frameWidth_, frameHeight_};
}

std::vector<MonitorShow> SaverRun::MonitorShows() const {
  std::vector<MonitorShow> shows;
  const std::vector<MonitorRect> monitors =
      screen_.monitors.empty() ? std::vector<MonitorRect>{{0, 0, screen_.windowWidth, screen_.windowHeight}}
                               : screen_.monitors;
  const FramePlacement placement = Placement();
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const MonitorRect& monitor = monitors[i];
    if (placement.stretched) {
      shows.push_back(MonitorShow{monitor, false, FramePlacement{true, 0, 0, monitor.width, monitor.height}});
    } else {
      shows.push_back(MonitorShow{monitor, i != 0, placement});
    }
  }
  return shows;
}

void SaverRun::CountFrame(uint32_t startMs, uint32_t endMs) { frameRate_.CountFrame(startMs, endMs); }

void SaverRun::Resize(int32_t screenWidth, int32_t screenHeight) {
  screen_.width = screenWidth;
  screen_.height = screenHeight;
  screen_.windowWidth = screenWidth;
  screen_.windowHeight = screenHeight;
  screen_.monitors.clear();
  bounds_.screenWidth = screenWidth;
  bounds_.screenHeight = screenHeight;
}

PresentationSetup SaverRun::Presentation(ScreenFormat format, const XrgbPalette& palette) const {
  return Presentation(format, screen_.windowWidth, screen_.windowHeight, palette);
}

PresentationSetup SaverRun::Presentation(ScreenFormat format, int32_t width, int32_t height,
                                         const XrgbPalette& palette) const {
  PresentationSetup setup;
  setup.frameWidth = frameWidth_;
  setup.frameHeight = frameHeight_;
  setup.frameFormat = frameFormat_;
  setup.screenWidth = width;
  setup.screenHeight = height;
  setup.screenFormat = format;
  setup.stretched = Placement().stretched;
  setup.palette = palette;
  return setup;
}

}  // namespace rollimar
