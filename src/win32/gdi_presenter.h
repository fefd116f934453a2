// GdiPresenter: how the saver window shows its run's frames. Each monitor
// shows what the run says: the frame stretched over it (enlarged here over a
// true-colour screen, else by StretchBlt), the frame at its own size with the
// core's black around it, or nothing but the window's black. Also the
// frame-rate figure, drawn into the frame before it is shown.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bitmap.h"
#include "handles.h"
#include "presentation.h"
#include "saver_run.h"

namespace rollimar {

class GdiPresenter {
 public:
  // For a run that is set up, on a screen of this depth.
  GdiPresenter(const SaverRun& run, int screenBitsPerPixel);

  // The last rendered frame onto the window's DC, every monitor.
  void Present(HDC window, Bitmap& frame, const SaverRun& run);
  // The window was drawn by someone else: the next frame shown at its own
  // size blackens everything around it again.
  void Invalidate() noexcept { lastPlace_.reset(); }

 private:
  // One enlarged picture per monitor size, already in the screen's format;
  // monitors of the same size show the same one.
  struct EnlargedPicture {
    explicit EnlargedPicture(const PresentationSetup& setup)
        : composer(setup), bitmap(setup.screenWidth, setup.screenHeight) {}
    ScreenComposer composer;
    XrgbBitmap bitmap;
  };

  EnlargedPicture* PictureFor(int32_t width, int32_t height) const;
  void ShowAtOwnSize(HDC window, Bitmap& frame, const PixelRect& now);

  int32_t windowWidth_;
  int32_t windowHeight_;
  std::vector<std::unique_ptr<EnlargedPicture>> pictures_;
  // Where the frame shown at its own size was last, in window coordinates.
  std::optional<PixelRect> lastPlace_;
};

// Why the screen does not show this run's frames as our own enlarging makes
// them, in words for the log; null where it does: the saver window (not the
// preview) with a 16-bit frame on a true-colour screen. Direct3D samples by
// the same rule (EnlargedSourceIndex), so this is also where it shows what
// GDI shows, on every stretched monitor no smaller than the frame (GDI
// shrinks onto a smaller one by StretchBlt).
const char* WhyNotOwnEnlarging(const SaverRun& run, int screenBitsPerPixel);

// A bitmap's default font for the frame-rate figure: 8-point "MS Sans Serif",
// or on a Japanese double-byte system 9-point "ＭＳ Ｐゴシック" in Shift-JIS.
UniqueFont CreateFigureFont();

// The figure into the frame at the core's place for it, in the window-text
// colour on the core's opaque cell.
void DrawFigureText(Bitmap& frame, HFONT font, const std::string& figure);

}  // namespace rollimar
