// BaseWindow: the window procedure of every window class of the program. It
// keeps `this` in the window from WM_NCCREATE on, forwards each message to the
// derived class's HandleMessage, and hands any error a handler throws to the
// application, whose message loop shows it once the procedure has returned.
#pragma once

#include <exception>

#include "app.h"
#include "system_error.h"
#include "handles.h"

namespace rollimar {

// Derived provides `LRESULT HandleMessage(UINT, WPARAM, LPARAM)` that hands
// each message to one small handler and passes the rest to DefWindowProcW.
template <typename Derived>
class BaseWindow {
 public:
  BaseWindow(const BaseWindow&) = delete;
  BaseWindow& operator=(const BaseWindow&) = delete;

  HWND Handle() const noexcept { return window_.get(); }

 protected:
  explicit BaseWindow(Application& app) : app_(app) {}

  // Detaches the object before the window goes, so that the messages sent
  // while it is destroyed never reach a half-destroyed Derived.
  ~BaseWindow() {
    if (window_) ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
  }

  // Registers the class once per process (a second registration of the same
  // name fails harmlessly with ERROR_CLASS_ALREADY_EXISTS).
  static void RegisterWindowClass(const wchar_t* className, HBRUSH background, UINT style = 0) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = &BaseWindow::WindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    if (::RegisterClassExW(&wc) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      ThrowLastError();
    }
  }

  void CreateWindowOf(const wchar_t* className, const wchar_t* title, DWORD exStyle, DWORD style, RECT bounds,
                      HWND parent) {
    HWND window =
        ::CreateWindowExW(exStyle, className, title, style, bounds.left, bounds.top, bounds.right - bounds.left,
                          bounds.bottom - bounds.top, parent, nullptr, ::GetModuleHandleW(nullptr), this);
    if (window == nullptr) ThrowLastError();
  }

  Application& app_;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Derived* self = nullptr;
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      self = static_cast<Derived*>(static_cast<BaseWindow*>(create->lpCreateParams));
      ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->window_.reset(window);
    } else {
      self = reinterpret_cast<Derived*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
    if (message != WM_NCDESTROY) return Dispatch(self, window, message, wParam, lParam);
    // The last message of the window: its handler (and the default window
    // procedure after it) still gets the real window; then the window is
    // gone, with nothing left of it for us to destroy.
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    const LRESULT result = Dispatch(self, window, message, wParam, lParam);
    self->window_.release();
    return result;
  }

  static LRESULT Dispatch(Derived* self, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
      return self->HandleMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
      self->app_.ReportHandlerError(error);
      return ::DefWindowProcW(window, message, wParam, lParam);
    }
  }

  UniqueWindow window_;
};

}  // namespace rollimar
