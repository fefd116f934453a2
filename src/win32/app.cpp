// Application: the hidden owner window, the message loop with the idle
// handler, Terminate and the standard error box; the screen's dpi, the forms'
// font and the text of system errors.
#include "app.h"

#include <cwchar>
#include <utility>
#include <vector>

#include "saver_error.h"
#include "texts.h"
#include "unicode.h"

namespace rollimar {

namespace {

constexpr wchar_t kApplicationClass[] = L"RollimarApplication";
constexpr wchar_t kFormFace[] = L"MS UI Gothic";
// The Japanese forms' characters are 12 pixels high at 96 dpi.
constexpr int kFormFontHeight = -12;

// A close command to the hidden window ends the program, whatever it shows:
// the installer and the uninstaller ask every running copy to end this way
// before they replace or remove its file (the preview's own window is a child
// of another program's and cannot be found from outside).
LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

// Takes the top-most flag from this thread's visible windows while a box is
// up, so that the box is not hidden behind a top-most saver window.
class LoweredTopMosts {
 public:
  LoweredTopMosts() {
    ::EnumThreadWindows(::GetCurrentThreadId(), &LoweredTopMosts::Lower, reinterpret_cast<LPARAM>(this));
  }
  LoweredTopMosts(const LoweredTopMosts&) = delete;
  LoweredTopMosts& operator=(const LoweredTopMosts&) = delete;
  ~LoweredTopMosts() {
    for (HWND window : windows_) {
      if (::IsWindow(window)) {
        ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      }
    }
  }

 private:
  static BOOL CALLBACK Lower(HWND window, LPARAM self) {
    const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE));
    if (::IsWindowVisible(window) && (exStyle & WS_EX_TOPMOST) != 0) {
      ::SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      reinterpret_cast<LoweredTopMosts*>(self)->windows_.push_back(window);
    }
    return TRUE;
  }

  std::vector<HWND> windows_;
};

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

Application::Application(std::string_view title) : title_(ToWide(title)) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &ApplicationWindowProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = kApplicationClass;
  if (::RegisterClassExW(&wc) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) ThrowLastError();

  window_.reset(::CreateWindowExW(WS_EX_TOOLWINDOW, kApplicationClass, title_.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, ::GetModuleHandleW(nullptr), nullptr));
  if (!window_) ThrowLastError();
}

void Application::Run() {
  while (!terminated_) {
    ProcessMessages();
    ShowReportedErrors();
    if (terminated_) break;
    if (!idle_) {
      ::WaitMessage();
      continue;
    }
    try {
      idle_();
    } catch (const std::exception& error) {
      ShowError(error);
    }
  }
}

void Application::ProcessMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      terminated_ = true;
      continue;
    }
    Dispatch(message);
  }
}

void Application::Dispatch(MSG& message) {
  if (dialog_ != nullptr && ::IsDialogMessageW(dialog_, &message)) return;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

void Application::Terminate() noexcept { ::PostQuitMessage(0); }

void Application::ShowError(const std::exception& error) const { ShowError(error.what()); }

void Application::ShowError(std::string_view message) const {
  const std::wstring text = ToWide(texts::ErrorBoxText(message));
  // The box's owner is the hidden application window: give the activation
  // back to the window that had it, so that the keyboard reaches it again.
  const HWND active = ::GetActiveWindow();
  {
    LoweredTopMosts lowered;
    ::MessageBoxW(window_.get(), text.c_str(), title_.c_str(), MB_ICONSTOP | MB_OK);
  }
  if (active != nullptr && ::IsWindow(active)) ::SetActiveWindow(active);
}

void Application::ReportHandlerError(const std::exception& error) {
  reportedErrors_.emplace_back(error.what());
  // Wakes a loop that waits for messages.
  ::PostMessageW(window_.get(), WM_NULL, 0, 0);
}

// One box at a time: errors reported while a box is up (its modal loop runs
// our window procedures) wait in the queue until that box is closed.
void Application::ShowReportedErrors() {
  while (!reportedErrors_.empty()) {
    const std::string message = std::move(reportedErrors_.front());
    reportedErrors_.pop_front();
    ShowError(message);
  }
}

int Application::ShowMessageBox(std::string_view text, std::string_view caption, UINT flags) const {
  const std::wstring wideText = ToWide(text);
  const std::wstring wideCaption = ToWide(caption);
  LoweredTopMosts lowered;
  return ::MessageBoxW(window_.get(), wideText.c_str(), wideCaption.c_str(), flags);
}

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

std::string SystemErrorText(DWORD code) {
  std::wstring text(512, L'\0');
  const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text.data(), static_cast<DWORD>(text.size()), nullptr);
  text.resize(length);
  // The error box appends its own full stop.
  while (!text.empty() &&
         (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.')) {
    text.pop_back();
  }
  if (text.empty()) {
    wchar_t number[16];
    std::swprintf(number, 16, L"0x%08lX", static_cast<unsigned long>(code));
    text = number;
  }
  return ToUtf8(text);
}

SystemCallError::SystemCallError(DWORD code) : SaverError(SystemErrorText(code)), code_(code) {}

void ThrowLastError() { throw SystemCallError(::GetLastError()); }

}  // namespace rollimar
