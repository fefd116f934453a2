// SaverRun: one run of the saver with no platform in it. Made from the
// settings, the screen and a seed; set up in one call from the desktop
// snapshot (texture, frame buffer, tables, motion, in the saver's order);
// then one frame per step, the figure text, and where the frame goes. A
// shell only captures, shows the wait notice, presents, paces and listens to
// input.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame_clock.h"
#include "motion.h"
#include "pixel_format.h"
#include "presentation.h"
#include "random_source.h"
#include "run_screen.h"
#include "settings.h"
#include "texture.h"
#include "trig.h"

namespace rollimar {

class SaverRun {
 public:
  // The generator is seeded here, once. The frame is settings.Width wide and
  // 4:3 (HeightForWidth).
  SaverRun(const TSaverSettings& settings, const RunScreen& screen, uint32_t seed);
  ~SaverRun();
  SaverRun(const SaverRun&) = delete;
  SaverRun& operator=(const SaverRun&) = delete;

  // Whether building the texture from a snapshot in this format is slow
  // enough for the wait notice (only the averaging pass is).
  bool NeedsWaitNotice(PixelFormat snapshotFormat) const;
  // The whole set-up, once: the texture from the snapshot (which may go
  // afterwards; the frame takes its pixel format), the frame buffer cleared
  // to black, the sine and cosine tables, and the motion state with its
  // first draws from the generator. The frame buffer is the run's own
  // memory, or the shell's (a DIB section that GDI presents), which must
  // have the frame's size and the snapshot's format and outlive the run.
  // Throws SaverError when the run is set up already or the buffer does not
  // fit; every call below that needs the set-up throws SaverError before it.
  void SetUp(const SnapshotView& snapshot);
  void SetUp(const SnapshotView& snapshot, const FrameView& buffer);
  bool IsSetUp() const noexcept { return setUp_; }

  // One frame into the frame buffer, the border, then the motion advance.
  void RenderFrame();
  // "%3d" of the average rate when ShowFPS is on and a frame was counted;
  // the shell draws it into the frame at (2, 2) before presenting.
  std::optional<std::string> FigureText() const;
  // Where the last rendered frame goes: stretched over the window in full
  // screen and in the preview, otherwise at (WinX, WinY).
  FramePlacement Placement() const;
  // What every monitor shows of the last rendered frame, the primary first:
  // in full screen (and in the preview) the frame stretched over each
  // monitor at its size; windowed, the frame at (WinX, WinY) on the primary
  // and black on every other.
  std::vector<MonitorShow> MonitorShows() const;
  // A frame timed from start to end of rendering and presenting, in ms.
  void CountFrame(uint32_t startMs, uint32_t endMs);

  // A new screen for the run going on, after a display change: the window's
  // size, the monitors and the primary's size, which the motion bounds
  // follow. The texture stays (it is the desktop that was saved), and so
  // does the frame where it is until the next advance brings it back inside
  // the new bounds. The run stays a preview or a saver, whatever `screen`
  // says.
  void TakeScreen(const RunScreen& screen);
  // The same for shells whose window follows the screen: one monitor of
  // this size, the whole window.
  void Resize(int32_t screenWidth, int32_t screenHeight);

  // The presentation of this run's frame on its window in `format`. A pf8bit
  // frame's indices show `palette` on true-colour and 16-bit screens.
  PresentationSetup Presentation(ScreenFormat format, const XrgbPalette& palette = {}) const;
  // The same for one monitor of this size.
  PresentationSetup Presentation(ScreenFormat format, int32_t width, int32_t height,
                                 const XrgbPalette& palette = {}) const;

  const TSaverSettings& Settings() const noexcept { return settings_; }
  const RunScreen& Screen() const noexcept { return screen_; }
  int32_t FrameWidth() const noexcept { return frameWidth_; }
  int32_t FrameHeight() const noexcept { return frameHeight_; }
  // Known from the set-up on.
  PixelFormat FrameFormat() const;
  TexturePath TexturePathUsed() const;
  const FrameView& Frame() const;
  const Texture& TextureUsed() const;
  const MotionState& Motion() const;
  const MotionBounds& Bounds() const noexcept { return bounds_; }
  const FrameRateStat& FrameRate() const noexcept { return frameRate_; }

 private:
  void SetUpFrom(const SnapshotView& snapshot);
  // Throws SaverError naming `use` when the run is not set up yet.
  void RequireSetUp(const char* use) const;

  bool setUp_ = false;
  TSaverSettings settings_;
  RunScreen screen_;
  int32_t frameWidth_;
  int32_t frameHeight_;
  SeededRandom random_;
  TexturePath path_ = TexturePath::Nearest16;
  PixelFormat frameFormat_ = PixelFormat::pf16bit;
  std::unique_ptr<Texture> texture_;
  std::vector<uint8_t> ownFrame_;
  FrameView frame_{};
  TrigTables tables_{};
  MotionBounds bounds_{};
  MotionState motion_{};
  FrameRateStat frameRate_{};
};

}  // namespace rollimar
