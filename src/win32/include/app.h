// The application object of the Windows shell: the title, the hidden owner
// window that keeps the program off the taskbar, the message loop with its
// idle handler, and the standard error box.
#pragma once

#include <deque>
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
  // WM_CLOSE sent to it ends the message loop, as Terminate does.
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

  // Pumps messages, shows the errors message handlers reported, and calls the
  // idle handler until Terminate; an error from the idle handler is shown in
  // the error box and the loop goes on.
  void Run();

  // Handles every queued message and returns when the queue is empty; a
  // WM_QUIT taken here ends Run after the current idle call.
  void ProcessMessages();

  // Posts WM_QUIT.
  void Terminate() noexcept;
  bool Terminated() const noexcept { return terminated_; }

  // The standard error box: the message with "." appended, the title as
  // caption, the stop icon and OK, owned by the application window. For the
  // boundaries outside any window procedure (creation, the idle handler).
  void ShowError(const std::exception& error) const;
  void ShowError(std::string_view message) const;

  // The error of a message handler: its box is shown by the message loop once
  // the window procedure has returned, never inside it, so that a handler
  // failing again while the box is up (a paint under the box) cannot open box
  // upon box; its error waits for the box before it to close.
  void ReportHandlerError(const std::exception& error);

  // A modal box owned by the application window (UTF-8 texts).
  int ShowMessageBox(std::string_view text, std::string_view caption, UINT flags) const;

 private:
  void Dispatch(MSG& message);
  void ShowReportedErrors();

  std::wstring title_;
  UniqueWindow window_;
  std::function<void()> idle_;
  HWND dialog_ = nullptr;
  bool terminated_ = false;
  std::deque<std::string> reportedErrors_;
};

// The full path of the program this process runs, as the system has it.
std::wstring ProgramPath();

}  // namespace rollimar
