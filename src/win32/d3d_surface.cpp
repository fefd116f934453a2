// The Direct3D surface: a top-most pop-up that Direct3D paints whole and that
// passes the pointer on to the saver window it covers.
#include "d3d_surface.h"

#include <windowsx.h>

namespace rollimar {

namespace {

constexpr wchar_t kSurfaceClassName[] = L"TROLLIMARSaverSurface";

// The owner is the saver window, in this process or in the saver's: its
// messages are posted, so a saver that waits for a frame of ours never
// waits for us in turn.
void PassOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND owner = ::GetWindow(window, GW_OWNER);
  if (owner == nullptr) return;
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ::ClientToScreen(window, &point);
  ::ScreenToClient(owner, &point);
  ::PostMessageW(owner, message, wParam, MAKELPARAM(point.x, point.y));
}

LRESULT CALLBACK SurfaceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN: PassOn(window, message, wParam, lParam); return message == WM_XBUTTONDOWN ? TRUE : 0;
    case WM_SETCURSOR: ::SetCursor(nullptr); return TRUE;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: ::ValidateRect(window, nullptr); return 0;
    default: return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

RECT SurfacePlace(HWND owner) {
  RECT place{};
  ::GetWindowRect(owner, &place);
  place.right -= kSurfaceShortfall;
  return place;
}

UniqueWindow CreateSurface(HWND owner, const RECT& place) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &SurfaceProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = kSurfaceClassName;
  if (::RegisterClassExW(&wc) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return UniqueWindow();
  return UniqueWindow(::CreateWindowExW(
      WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kSurfaceClassName, L"", WS_POPUP, place.left, place.top,
      place.right - place.left, place.bottom - place.top, owner, nullptr, ::GetModuleHandleW(nullptr), nullptr));
}

}  // namespace rollimar
