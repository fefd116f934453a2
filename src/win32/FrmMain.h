// TROLLIMARSaver: the window of the running saver and of the preview. Its
// set-up captures the desktop and shows the wait notice while its SaverRun
// sets up; its frame step has the run draw a frame, which its FrameOutput
// shows (by GDI or Direct3D), on the core's FrameSchedule; its handlers end the saver on a key or
// a mouse movement.
#pragma once

#include <cstdint>
#include <optional>

#include "app.h"
#include "bitmap.h"
#include "frame_schedule.h"
#include "frame_output.h"
#include "FrmWait.h"
#include "handles.h"
#include "saver_run.h"
#include "window.h"

namespace rollimar {

class TROLLIMARSaver : public BaseWindow<TROLLIMARSaver> {
 public:
  // previewParent: the host's preview window, or null for the saver.
  TROLLIMARSaver(Application& app, HWND previewParent);
  ~TROLLIMARSaver();

  // The set-up, then the window, shown. False when the set-up failed: the
  // error has been shown in the error box and nothing is left on the screen.
  bool Create();

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  bool Previewing() const noexcept { return previewParent_ != nullptr; }

  void FormCreate();
  RunScreen PlaceWindow();
  void SetUpRun(const Bitmap& capture);
  // Registers the window class and creates the window.
  void CreateParams();
  void IdleFrame();
  void WaitOutFrame();

  LRESULT OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnKeyDown(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseMove(LPARAM lParam);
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
  // The tests' ROLLIMAR_STILL_AFTER: frames drawn before the picture stands
  // still; 0 for a normal run.
  uint32_t stillAfter_ = 0;
  UniqueFont figureFont_;
  uint32_t startTick_ = 0;
  uint64_t framesShown_ = 0;
  // On the performance counter, with the millisecond tick for its wrap.
  std::optional<FrameSchedule> schedule_;
  // The window's place: the whole virtual screen (its top-left corner may
  // lie at negative coordinates), or the host's box at (0, 0).
  RECT windowRect_{};
  // Screen position of the last mouse message; one at the same place is
  // not a movement.
  POINT lastCursor_{};
};

}  // namespace rollimar
