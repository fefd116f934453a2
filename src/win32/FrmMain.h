// TROLLIMARSaver: the window of the running saver and of the preview. Its
// set-up captures the desktop and shows the wait notice while its SaverRun
// sets up; its frame step has the run draw a frame, which its FrameOutput
// shows (by GDI or Direct3D), on the core's FrameSchedule, and draws nothing
// while the display is off; its handlers end the saver on a key, a click, a
// mouse movement or another program's window coming to the front. On every
// display change the saver window is laid over the new virtual screen again.
#pragma once

#include <cstdint>
#include <optional>

#include "app.h"
#include "bitmap.h"
#include "display_layout.h"
#include "display_power.h"
#include "frame_schedule.h"
#include "frame_output.h"
#include "FrmWait.h"
#include "handles.h"
#include "run_environment.h"
#include "saver_run.h"
#include "window.h"

namespace rollimar {

// What the saver window does now; the frame step and the paint handler ask
// TROLLIMARSaver::State().
enum class WindowState {
  // A frame every step; a paint shows the last one again.
  Showing,
  // Another program's window came to the front during the grace: frames go
  // on until the grace is over, then the saver ends, unless its window has
  // been activated again.
  Leaving,
  // Being laid over changed displays, whose moves can announce a change
  // again; that one waits for the next look at the displays.
  LayingOut,
  // The only output is off: nothing is drawn until a monitor comes back.
  NoMonitor,
  // The display's power is off: nothing is drawn until it comes back.
  DisplayOff,
};

class TROLLIMARSaver : public BaseWindow<TROLLIMARSaver> {
 public:
  // previewParent: the host's preview window, or null for the saver.
  TROLLIMARSaver(Application& app, HWND previewParent, const RunEnvironment& environment = {});
  ~TROLLIMARSaver();

  // The set-up, then the window, shown. False when the set-up failed (the
  // error has been shown in the error box) or the displays give the saver
  // no place (it ends as on a key); nothing is left on the screen.
  bool Create();

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // Frames rendered and presented so far.
  uint64_t FramesShown() const noexcept { return framesShown_; }

 private:
  bool Previewing() const noexcept { return previewParent_ != nullptr; }
  WindowState State() const noexcept;

  // False when the displays give the saver no place: it ends at once.
  bool FormCreate();
  std::optional<RunScreen> PlaceWindow();
  void SetUpRun(const Bitmap& capture);
  // Registers the window class and creates the window.
  void CreateParams();
  void IdleFrame();
  // Lays the saver window over the displays again when they changed
  // (`announced`: the system said so) or the window is no longer where it
  // was laid; false when it cannot be, and the saver ends.
  bool FollowDisplays(bool announced);
  bool LayWindowOver(const DisplayLayout& displays);
  void WaitForMonitor();
  bool JudgeMove();
  void WaitOutFrame();

  LRESULT OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnKeyDown(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseMove(LPARAM lParam);
  LRESULT OnDisplayChange(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnButtonDown(UINT message, WPARAM wParam, LPARAM lParam);
  void OnForegroundLost();
  bool IsOwnWindow(HWND window) const;
  LRESULT OnPaint();
  LRESULT OnClose();
  LRESULT OnDestroy();

  HWND previewParent_;
  // A 1 ms system tick for the pacing waits and for timeGetTime.
  UniqueTimePeriod timePeriod_{1};
  std::optional<HiddenCursor> hiddenCursor_;
  // Shown while the texture is averaged and kept until the message loop
  // first runs after the set-up.
  std::optional<TFormWait> waitNotice_;
  // The frame buffer the run draws into; the run goes first.
  std::optional<Bitmap> frameBitmap_;
  std::optional<SaverRun> run_;
  int screenBitsPerPixel_ = 0;
  std::optional<FrameOutput> output_;
  // How the run shows its frames: the road to force, a failure to inject,
  // the frame after which the picture stands still (0: never).
  RunEnvironment environment_;
  UniqueFont figureFont_;
  // The start of the grace for the mouse and for another window in front:
  // the set-up's end, or the last time the window was laid over changed
  // displays (the server may move the pointer then).
  uint32_t startTick_ = 0;
  uint64_t framesShown_ = 0;
  // On the performance counter, with the millisecond tick for its wrap.
  std::optional<FrameSchedule> schedule_;
  // The window's place: the whole virtual screen (its top-left corner may
  // lie at negative coordinates), or the host's box at (0, 0).
  RECT windowRect_{};
  // The displays the saver window was last laid over, and when they were
  // last looked at: the system need not announce a change (Wine does not).
  DisplayLayout displays_;
  uint32_t displaysCheckedTick_ = 0;
  WindowState state_ = WindowState::Showing;
  // Screen position of the last mouse message; one at the same place is
  // not a movement.
  POINT lastCursor_{};
  // When a movement after the grace came that has not been judged yet.
  std::optional<uint32_t> movedTick_;
  // The saver's watch on the display's power state; none in the preview.
  std::optional<DisplayPowerWatch> displayPower_;
};

}  // namespace rollimar
