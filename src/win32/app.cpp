// Application: the hidden owner window, the message loop with the idle
// handler, Terminate and the standard error box.
#include "app.h"

#include <utility>
#include <vector>

#include "system_error.h"
#include "texts.h"
#include "unicode.h"

namespace rollimar {

namespace {

constexpr wchar_t kApplicationClass[] = L"RollimarApplication";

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

std::wstring ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A length that fills the buffer may be cut short: the buffer grows.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace rollimar
