// TROLLIMARSaver: the window of the running saver and of the preview. Its
// set-up snapshots the desktop and builds the texture; its idle handler draws,
// shows and paces one frame; a key or a mouse movement ends the saver.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "app.h"
#include "bitmap.h"
#include "enlarge.h"
#include "FrmWait.h"
#include "frame_clock.h"
#include "handles.h"
#include "motion.h"
#include "random_source.h"
#include "settings.h"
#include "texture.h"
#include "trig.h"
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
  void CreateParams();
  void IdleFrame();
  void DrawFrameRate();
  void PresentFrame();
  void WaitOutFrame(uint32_t frameStartTick, uint64_t frameStartCounts);

  LRESULT OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnKeyDown(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseMove(LPARAM lParam);
  LRESULT OnPaint();
  LRESULT OnClose();
  LRESULT OnDestroy();

  HWND previewParent_;
  // A 1 ms system tick for the pacing waits and for timeGetTime.
  UniqueTimePeriod timePeriod_;
  std::optional<HiddenCursor> hiddenCursor_;
  // Shown while the texture is averaged and kept until the message loop
  // first runs after the set-up.
  std::optional<TFormWait> waitNotice_;
  std::optional<SeededRandom> random_;
  TSaverSettings settings_{};
  std::unique_ptr<Texture> texture_ = std::make_unique<Texture>();
  std::optional<Bitmap> frameBitmap_;
  // Set where the frame is enlarged over a true-colour screen by us: the
  // enlarged picture, already in the screen's format.
  std::optional<FrameEnlarger> enlarger_;
  std::optional<XrgbBitmap> screenBitmap_;
  UniqueFont figureFont_;
  TrigTables tables_{};
  MotionState motion_{};
  MotionBounds bounds_{};
  FrameRateStat frameRate_{};
  uint32_t startTick_ = 0;
  uint64_t framesShown_ = 0;
  // The performance counter's rate and a frame period in its counts.
  uint64_t countsPerSecond_ = 1;
  uint64_t periodCounts_ = 0;
  // The window's place: the whole screen, or the host's box at (0, 0).
  RECT windowRect_{};
  // Screen position of the last mouse message; one at the same place is
  // not a movement.
  POINT lastCursor_{};
};

}  // namespace rollimar
