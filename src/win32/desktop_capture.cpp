// GetDC(0) and BitBlt into a DIB section; the system palette through
// GetSystemPaletteEntries on a palette display.
#include "desktop_capture.h"

namespace rollimar {

int CaptureDesktop(int32_t width, int32_t height, std::optional<Bitmap>& capture) {
  const WindowDc screen(nullptr);
  const int screenBitsPerPixel = ::GetDeviceCaps(screen.get(), BITSPIXEL);
  if (screenBitsPerPixel == 8) {
    PaletteEntries system{};
    ::GetSystemPaletteEntries(screen.get(), 0, kPaletteSize, system.data());
    capture.emplace(width, height, PixelFormat::pf8bit, system);
  } else {
    capture.emplace(width, height, PixelFormat::pf16bit);
  }
  ::BitBlt(capture->Dc(), 0, 0, width, height, screen.get(), 0, 0, SRCCOPY);
  return screenBitsPerPixel;
}

int ScreenBitsPerPixel() {
  const WindowDc screen(nullptr);
  return ::GetDeviceCaps(screen.get(), BITSPIXEL);
}

}  // namespace rollimar
