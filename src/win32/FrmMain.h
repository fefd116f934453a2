// TROLLIMARSaver: the window of the running saver and of the preview. It
// captures the desktop, shows the wait notice, presents and paces the frames
// that its SaverRun draws, and ends the saver on a key, a click, a mouse
// movement or another program's window coming to the front.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <string>
#include <vector>

#include "app.h"
#include "bitmap.h"
#include "display_power.h"
#include "FrmWait.h"
#include "handles.h"
#include "presentation.h"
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

  // Frames rendered and presented so far.
  uint64_t FramesShown() const noexcept { return framesShown_; }

 private:
  // Where the frame is enlarged over a true-colour screen by us: one
  // enlarged picture per monitor size, already in the screen's format;
  // monitors of the same size show the same one.
  struct EnlargedPicture {
    explicit EnlargedPicture(const PresentationSetup& setup)
        : presenter(setup), bitmap(setup.screenWidth, setup.screenHeight) {}
    FramePresenter presenter;
    XrgbBitmap bitmap;
  };

  bool Previewing() const noexcept { return previewParent_ != nullptr; }

  void FormCreate();
  RunScreen PlaceWindow();
  int CaptureDesktop(std::optional<Bitmap>& capture);
  void BuildTexture(const Bitmap& capture);
  void CreateFrameBitmap(const Bitmap& capture);
  void PlanPresentation(int screenBitsPerPixel);
  // Registers the window class and creates the window.
  void CreateParams();
  void IdleFrame();
  void DrawFrameRate(const std::string& figure);
  EnlargedPicture* PictureFor(int32_t width, int32_t height) const;
  void PresentFrame();
  uint64_t ScheduledFrameStart(uint64_t nowCounts, bool restart);
  void WaitOutFrame(uint32_t frameStartTick, uint64_t frameStartCounts);

  LRESULT OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnKeyDown(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseMove(LPARAM lParam);
  LRESULT OnButtonDown(UINT message, WPARAM wParam, LPARAM lParam);
  void OnForegroundLost();
  static bool IsOwnWindow(HWND window);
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
  // Monitors of the same size show the same enlarged picture.
  std::vector<std::unique_ptr<EnlargedPicture>> pictures_;
  UniqueFont figureFont_;
  uint32_t startTick_ = 0;
  uint64_t framesShown_ = 0;
  // The performance counter's rate and a frame period in its counts.
  uint64_t countsPerSecond_ = 1;
  uint64_t periodCounts_ = 0;
  // The performance count at which the next frame is due.
  uint64_t nextFrameCounts_ = 0;
  // The window's place: the whole virtual screen (its top-left corner may
  // lie at negative coordinates), or the host's box at (0, 0).
  RECT windowRect_{};
  // Screen position of the last mouse message; one at the same place is
  // not a movement.
  POINT lastCursor_{};
  // Another program's window was activated over ours and ours has not been
  // activated again since.
  bool foregroundLost_ = false;
  // The saver's watch on the display's power state; none in the preview.
  std::optional<DisplayPowerWatch> displayPower_;
};

}  // namespace rollimar
