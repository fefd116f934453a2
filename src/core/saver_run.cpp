// The run's set-up in the saver's order and its frame step over the core's modules: texture
// build, trig tables, motion, renderer and the frame-rate count.
#include "saver_run.h"

#include <cstring>

#include "rotozoom.h"
#include "saver_error.h"

namespace rollimar {

// bounds_ reads frameWidth_ and frameHeight_, which works because the class declares them before
// it: members are initialised in declaration order.
SaverRun::SaverRun(const TSaverSettings& settings, const RunScreen& screen, uint32_t seed)
    : settings_(settings),
      screen_(screen),
      frameWidth_(settings.Width),
      frameHeight_(HeightForWidth(settings.Width)),
      random_(seed),
      texture_(std::make_unique<Texture>()),
      bounds_{screen.width, screen.height, frameWidth_, frameHeight_} {}

SaverRun::~SaverRun() = default;

// Asks ChooseTexturePath with the same inputs as SetUpFrom, so the answer fits the path the set-up
// will take. It may be called before the set-up.
bool SaverRun::NeedsWaitNotice(PixelFormat snapshotFormat) const {
  return ChooseTexturePath(settings_.Resample, snapshotFormat, screen_.previewing) == TexturePath::Averaging;
}

// Rows are packed without padding: a 640x480 frame at 2 bytes per pixel has a stride of 1280 and
// takes 614400 bytes. frame_ points into ownFrame_, so the vector must not be resized afterwards.
void SaverRun::SetUp(const SnapshotView& snapshot) {
  if (setUp_) throw SaverError("the run is set up already");
  const std::ptrdiff_t stride = std::ptrdiff_t{frameWidth_} * BytesPerPixel(snapshot.format);
  ownFrame_.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(frameHeight_), 0);
  frame_ = FrameView{ownFrame_.data(), stride, frameWidth_, frameHeight_, snapshot.format};
  SetUpFrom(snapshot);
}

// Both checks come before any member changes, so a refused buffer leaves the run as it was. A
// stride wider than the row is accepted; a negative one is refused.
void SaverRun::SetUp(const SnapshotView& snapshot, const FrameView& buffer) {
  if (setUp_) throw SaverError("the run is set up already");
  if (buffer.pixels == nullptr || buffer.width != frameWidth_ || buffer.height != frameHeight_ ||
      buffer.format != snapshot.format || buffer.stride < std::ptrdiff_t{frameWidth_} * BytesPerPixel(buffer.format)) {
    throw SaverError("the frame buffer does not fit the frame");
  }
  ownFrame_.clear();
  frame_ = buffer;
  const std::size_t rowBytes = static_cast<std::size_t>(frameWidth_) * BytesPerPixel(buffer.format);
  // Cleared row by row so that padding between rows is left alone. The pixel loop draws whole
  // blocks of eight, so the black can stay visible: at width 646 it stops after column 639 and the
  // border starts at 644.
  for (int32_t y = 0; y < frameHeight_; ++y) std::memset(frame_.pixels + y * frame_.stride, 0, rowBytes);
  SetUpFrom(snapshot);
}

// setUp_ is raised last, so an exception from an earlier step leaves the run not set up and its
// accessors still refusing.
void SaverRun::SetUpFrom(const SnapshotView& snapshot) {
  path_ = ChooseTexturePath(settings_.Resample, snapshot.format, screen_.previewing);
  frameFormat_ = snapshot.format;
  rollimar::BuildTexture(snapshot, path_, *texture_);
  tables_ = FillTrigTables();
  rollimar::InitMotion(motion_, bounds_, random_);
  setUp_ = true;
}

void SaverRun::RequireSetUp(const char* use) const {
  if (!setUp_) throw SaverError(std::string(use) + " needs the run set up first");
}

PixelFormat SaverRun::FrameFormat() const {
  RequireSetUp("FrameFormat");
  return frameFormat_;
}

TexturePath SaverRun::TexturePathUsed() const {
  RequireSetUp("Path");
  return path_;
}

const FrameView& SaverRun::Frame() const {
  RequireSetUp("Frame");
  return frame_;
}

const Texture& SaverRun::TextureUsed() const {
  RequireSetUp("TextureUsed");
  return *texture_;
}

const MotionState& SaverRun::Motion() const {
  RequireSetUp("Motion");
  return motion_;
}

void SaverRun::RenderFrame() {
  RequireSetUp("RenderFrame");
  // The qualifier is needed, as the plain name would find this member function. The call also
  // advances motion_, so a later Placement reads the state after the advance.
  rollimar::RenderFrame(*texture_, tables_, motion_, bounds_, random_, frame_);
}

// Empty for either of two reasons: the setting is off, or the rate count has no figure yet. Needs
// no set-up.
std::optional<std::string> SaverRun::FigureText() const {
  if (!settings_.ShowFPS) return std::nullopt;
  return frameRate_.Figure();
}

FramePlacement SaverRun::Placement() const {
  RequireSetUp("Placement");
  if (settings_.FullScreen || screen_.previewing) {
    return FramePlacement{true, 0, 0, screen_.windowWidth, screen_.windowHeight};
  }
  return FramePlacement{false, motion_.WinX, motion_.WinY, frameWidth_, frameHeight_};
}

std::vector<MonitorShow> SaverRun::MonitorShows() const {
  RequireSetUp("MonitorShows");
  std::vector<MonitorShow> shows;
  // An empty monitor list becomes one monitor covering the window, so the result has at least one
  // entry.
  const std::vector<MonitorRect> monitors =
      screen_.monitors.empty() ? std::vector<MonitorRect>{{0, 0, screen_.windowWidth, screen_.windowHeight}}
                               : screen_.monitors;
  const FramePlacement placement = Placement();
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const MonitorRect& monitor = monitors[i];
    if (placement.stretched) {
      // The position is relative to the monitor, hence 0, 0 for each one.
      shows.push_back(MonitorShow{monitor, false, FramePlacement{true, 0, 0, monitor.width, monitor.height}});
    } else {
      // Index 0 is taken as the primary; the others are flagged black and carry the same
      // placement.
      shows.push_back(MonitorShow{monitor, i != 0, placement});
    }
  }
  return shows;
}

void SaverRun::CountFrame(uint32_t startMs, uint32_t endMs) { frameRate_.CountFrame(startMs, endMs); }

// The preview flag is saved first because the assignment overwrites it. In bounds_ just the screen
// size changes; the frame size stays as constructed.
void SaverRun::TakeScreen(const RunScreen& screen) {
  const bool previewing = screen_.previewing;
  screen_ = screen;
  screen_.previewing = previewing;
  bounds_.screenWidth = screen.width;
  bounds_.screenHeight = screen.height;
}

// The empty monitor list makes MonitorShows fall back to the whole window.
void SaverRun::Resize(int32_t screenWidth, int32_t screenHeight) {
  TakeScreen(RunScreen{screenWidth, screenHeight, screenWidth, screenHeight, screen_.previewing, {}});
}

// Uses the window size held at the time of the call, so a setup made before TakeScreen or Resize
// keeps the old size.
PresentationSetup SaverRun::Presentation(ScreenFormat format, const XrgbPalette& palette) const {
  return Presentation(format, screen_.windowWidth, screen_.windowHeight, palette);
}

PresentationSetup SaverRun::Presentation(ScreenFormat format, int32_t width, int32_t height,
                                         const XrgbPalette& palette) const {
  RequireSetUp("Presentation");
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
