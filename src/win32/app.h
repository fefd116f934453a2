// The application object of the Windows shell: the title, the hidden owner
// window that keeps the program off the taskbar, the message loop with its
// idle handler, and the standard error box. Also the form font and the error
// of a failed system call.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "handles.h"

namespace rollimar {

class Application {
 public:
  // Creates the hidden application window, titled `title` (UTF-8), with
  // WS_EX_TOOLWINDOW so that no mode of the program gets a taskbar button.
  explicit Application(std::string_view title);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  HWND Handle() const noexcept { return window_.get(); }
  const std::wstring& Title() const noexcept { return title_; }

  // Called whenever the message queue is empty; it returns when it wants to
  // be called again. Without one the loop sleeps until the next message.
  void SetIdleHandler(std::function<void()> handler) { idle_ = std::move(handler); }

  // Keyboard messages are first offered to this window's dialog navigation
  // (Tab, arrows, Enter, Esc, accelerators); for windows with child controls.
  void SetDialogWindow(HWND dialog) noexcept { dialog_ = dialog; }

  // Pumps messages and calls the idle handler until Terminate; an error from
  // the idle handler is shown in the error box and the loop goes on.
  void Run();

  // Handles every queued message and returns when the queue is empty; a
  // WM_QUIT taken here ends Run after the current idle call.
  void ProcessMessages();

  // Posts WM_QUIT.
  void Terminate() noexcept;
  bool Terminated() const noexcept { return terminated_; }

  // The standard error box: the message with "." appended, the title as
  // caption, the stop icon and OK, owned by the application window.
  void ShowError(const std::exception& error) const;
  void ShowError(std::string_view message) const;

  // A modal box owned by the application window (UTF-8 texts).
  int MessageBox(std::string_view text, std::string_view caption, UINT flags) const;

 private:
  void Dispatch(MSG& message);

  std::wstring title_;
  UniqueWindow window_;
  std::function<void()> idle_;
  HWND dialog_ = nullptr;
  bool terminated_ = false;
};

// The forms' font: "MS UI Gothic", Shift-JIS, `height` pixels at 96 dpi
// (negative: character height), scaled to `dpi` (the screen's when 0). Where
// that face is missing, another Shift-JIS face, else the system's message font.
UniqueFont CreateFormFont(int height, int dpi = 0);

// The system's message text for an error code, UTF-8, without a trailing
// full stop or line break.
std::string SystemErrorText(DWORD code);

// Throws SaverError with the text of GetLastError().
[[noreturn]] void ThrowLastError();

}  // namespace rollimar
