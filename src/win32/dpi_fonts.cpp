// The screen's and a monitor's dpi, from the functions each Windows version
// has, and the forms' font at a dpi: "MS UI Gothic" (or another Shift-JIS
// face) in Japanese, the system's message font in English.
#include "dpi_fonts.h"

#include <cwchar>
#include <string>

#include "system_error.h"
#include "texts.h"

namespace rollimar {

namespace {

constexpr wchar_t kFormFace[] = L"MS UI Gothic";
// The Japanese forms' characters are 12 pixels high at 96 dpi.
constexpr int kFormFontHeight = -12;

struct FaceSearch {
  std::wstring face;
  bool found = false;
};

int CALLBACK NoteFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM search) {
  auto* result = reinterpret_cast<FaceSearch*>(search);
  // Faces starting with "@" are the vertical-writing variants.
  if (font->lfFaceName[0] == L'@') return 1;
  result->face = font->lfFaceName;
  result->found = true;
  return 0;
}

// The face itself when it exists with Shift-JIS; with an empty face, the
// first face that has Shift-JIS.
FaceSearch FindShiftJisFace(HDC dc, const wchar_t* face) {
  LOGFONTW query{};
  query.lfCharSet = SHIFTJIS_CHARSET;
  std::wcsncpy(query.lfFaceName, face, LF_FACESIZE - 1);
  FaceSearch search;
  ::EnumFontFamiliesExW(dc, &query, &NoteFace, reinterpret_cast<LPARAM>(&search), 0);
  return search;
}

}  // namespace

int ScreenDpi() {
  const WindowDc screen(nullptr);
  return ::GetDeviceCaps(screen.get(), LOGPIXELSY);
}

int WindowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  const UINT dpi = getDpiForWindow != nullptr ? getDpiForWindow(window) : 0;
  return dpi != 0 ? static_cast<int>(dpi) : ScreenDpi();
}

int MonitorDpi(HMONITOR monitor) {
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
  if (const HMODULE shcore = ::LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    const auto getDpi =
        reinterpret_cast<GetDpiForMonitorFn>(reinterpret_cast<void*>(::GetProcAddress(shcore, "GetDpiForMonitor")));
    UINT dpiX = 0;
    UINT dpiY = 0;
    const bool known = getDpi != nullptr && SUCCEEDED(getDpi(monitor, kEffectiveDpi, &dpiX, &dpiY)) && dpiY > 0;
    ::FreeLibrary(shcore);
    if (known) return static_cast<int>(dpiY);
  }
  return ScreenDpi();
}

int ScaleToDpi(int length, int dpi) { return ::MulDiv(length, dpi, 96); }

namespace {

// The system's message font at `dpi`: from SystemParametersInfoForDpi
// (Windows 10 1607 on), else the one of the screen's dpi, scaled. False when
// the system tells none.
bool MessageFontAt(int dpi, LOGFONTW& font) {
  using ForDpiFn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
  static const auto forDpi = reinterpret_cast<ForDpiFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SystemParametersInfoForDpi")));
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (forDpi != nullptr && forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi))) {
    font = metrics.lfMessageFont;
    return true;
  }
  if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return false;
  font = metrics.lfMessageFont;
  font.lfHeight = ::MulDiv(font.lfHeight, dpi, ScreenDpi());
  return true;
}

// "MS UI Gothic" of the forms' height at `dpi`, or another Shift-JIS face,
// else the message font at that height, which font linking may still give
// the Japanese glyphs.
LOGFONTW JapaneseFormFont(int dpi) {
  const WindowDc screen(nullptr);
  LOGFONTW font{};
  font.lfHeight = ScaleToDpi(kFormFontHeight, dpi);
  font.lfCharSet = SHIFTJIS_CHARSET;
  FaceSearch face = FindShiftJisFace(screen.get(), kFormFace);
  if (!face.found) face = FindShiftJisFace(screen.get(), L"");
  if (face.found) {
    std::wcsncpy(font.lfFaceName, face.face.c_str(), LF_FACESIZE - 1);
  } else if (MessageFontAt(dpi, font)) {
    font.lfHeight = ScaleToDpi(kFormFontHeight, dpi);
  }
  return font;
}

}  // namespace

UniqueFont CreateFormFont(int dpi) {
  LOGFONTW font{};
  if (texts::ChosenLanguage() == texts::Language::Japanese) {
    font = JapaneseFormFont(dpi);
  } else if (!MessageFontAt(dpi, font)) {
    font.lfHeight = ScaleToDpi(kFormFontHeight, dpi);
    std::wcsncpy(font.lfFaceName, L"MS Shell Dlg", LF_FACESIZE - 1);
  }
  UniqueFont handle(::CreateFontIndirectW(&font));
  if (!handle) ThrowLastError();
  return handle;
}

}  // namespace rollimar
