// The presentation through GDI: BitBlt of the frame or of an enlarged
// picture, StretchBlt where we do not enlarge, FillRect for the black the
// core names around a frame at its own size; TextOutW for the figure.
#include "gdi_presenter.h"

#include "system_error.h"
#include "frame_figure.h"
#include "unicode.h"

namespace rollimar {

namespace {

bool SystemFontIsShiftJis() {
  LOGFONTW font{};
  ::GetObjectW(::GetStockObject(SYSTEM_FONT), sizeof font, &font);
  return font.lfCharSet == SHIFTJIS_CHARSET;
}

// The points are taken at the frame's own 96 dpi, whatever the screen's: the
// figure is drawn in frame pixels and then shown with the frame, so its size
// on the screen follows the frame's, as on a 96-dpi screen.
constexpr int kFrameDpi = 96;

COLORREF ColorRefOf(uint32_t xrgb) { return RGB((xrgb >> 16) & 0xFF, (xrgb >> 8) & 0xFF, xrgb & 0xFF); }

}  // namespace

// A 16-bit frame over a true-colour screen is enlarged here, the way
// StretchBlt enlarges it, and shown with a plain copy: Wine's StretchBlt from
// it builds the picture in a fresh buffer of the screen's size for every
// frame, and a 32-bit process maps those fresh from the system each time,
// which costs more than drawing the frame. One picture per monitor size.
GdiPresenter::GdiPresenter(const SaverRun& run, int screenBitsPerPixel)
    : windowWidth_(run.Screen().windowWidth), windowHeight_(run.Screen().windowHeight) {
  if (WhyNotOwnEnlarging(run, screenBitsPerPixel) != nullptr || !run.Placement().stretched) return;
  for (const MonitorShow& show : run.MonitorShows()) {
    const int32_t width = show.monitor.width;
    const int32_t height = show.monitor.height;
    if (PictureFor(width, height) != nullptr || !CanEnlarge(run.FrameWidth(), run.FrameHeight(), width, height)) {
      continue;
    }
    pictures_.push_back(std::make_unique<EnlargedPicture>(run.Presentation(ScreenFormat::Xrgb8888, width, height)));
  }
}

GdiPresenter::EnlargedPicture* GdiPresenter::PictureFor(int32_t width, int32_t height) const {
  for (const std::unique_ptr<EnlargedPicture>& picture : pictures_) {
    if (picture->bitmap.Width() == width && picture->bitmap.Height() == height) return picture.get();
  }
  return nullptr;
}

void GdiPresenter::Present(HDC window, Bitmap& frame, const SaverRun& run) {
  SelectedPalette palette;
  if (frame.Format() == PixelFormat::pf8bit) {
    palette = SelectedPalette(window, frame.Palette());
    ::RealizePalette(window);
  }
  for (const std::unique_ptr<EnlargedPicture>& picture : pictures_) {
    const XrgbView screen = picture->bitmap.View();
    picture->composer.Compose(
        frame.View(), FramePlacement{true, 0, 0, screen.width, screen.height},
        ScreenView{screen.pixels, screen.stride, screen.width, screen.height, ScreenFormat::Xrgb8888});
  }
  // Monitors that show nothing keep the window's black.
  for (const MonitorShow& show : run.MonitorShows()) {
    if (show.black) continue;
    const MonitorRect& monitor = show.monitor;
    const FramePlacement& placement = show.placement;
    if (!placement.stretched) {
      ShowAtOwnSize(
          window, frame,
          PixelRect{monitor.left + placement.left, monitor.top + placement.top, frame.Width(), frame.Height()});
    } else if (const EnlargedPicture* picture = PictureFor(monitor.width, monitor.height)) {
      ::BitBlt(window, monitor.left, monitor.top, monitor.width, monitor.height, picture->bitmap.Dc(), 0, 0, SRCCOPY);
    } else {
      ::StretchBlt(window, monitor.left, monitor.top, monitor.width, monitor.height, frame.Dc(), 0, 0, frame.Width(),
                   frame.Height(), SRCCOPY);
    }
  }
}

// The frame's own two-pixel black border already wipes the trail of a frame
// that moves at most two pixels; the core's black around it makes that hold
// whatever the move.
void GdiPresenter::ShowAtOwnSize(HDC window, Bitmap& frame, const PixelRect& now) {
  const HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  for (const PixelRect& piece : BlackAround(lastPlace_, now, windowWidth_, windowHeight_)) {
    const RECT rect{piece.left, piece.top, piece.left + piece.width, piece.top + piece.height};
    ::FillRect(window, &rect, black);
  }
  ::BitBlt(window, now.left, now.top, now.width, now.height, frame.Dc(), 0, 0, SRCCOPY);
  lastPlace_ = now;
}

const char* WhyNotOwnEnlarging(const SaverRun& run, int screenBitsPerPixel) {
  if (run.Screen().previewing) return "the preview";
  if (screenBitsPerPixel != 32) return "a screen of fewer than 32 bits a pixel";
  if (run.FrameFormat() != PixelFormat::pf16bit) return "a frame of 8 bits a pixel";
  return nullptr;
}

UniqueFont CreateFigureFont() {
  LOGFONTW font{};
  if (::GetSystemMetrics(SM_DBCSENABLED) != 0 && SystemFontIsShiftJis()) {
    font.lfHeight = -::MulDiv(9, kFrameDpi, 72);
    font.lfCharSet = SHIFTJIS_CHARSET;
    const std::wstring face = ToWide("ＭＳ Ｐゴシック");
    face.copy(font.lfFaceName, LF_FACESIZE - 1);
  } else {
    font.lfHeight = -::MulDiv(8, kFrameDpi, 72);
    font.lfCharSet = DEFAULT_CHARSET;
    std::wstring_view(L"MS Sans Serif").copy(font.lfFaceName, LF_FACESIZE - 1);
  }
  UniqueFont handle(::CreateFontIndirectW(&font));
  if (!handle) ThrowLastError();
  return handle;
}

void DrawFigureText(Bitmap& frame, HFONT font, const std::string& figure) {
  const std::wstring text = ToWide(figure);
  const HDC dc = frame.Dc();
  const SelectedObject selected(dc, font);
  ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
  ::SetBkColor(dc, ColorRefOf(kFigureCellXrgb));
  ::SetBkMode(dc, OPAQUE);
  ::TextOutW(dc, kFigureLeft, kFigureTop, text.c_str(), static_cast<int>(text.size()));
}

}  // namespace rollimar
