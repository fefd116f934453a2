// host.exe: stands in for the display settings' preview box in the end-to-end
// tests. Opens a borderless top-level window "Preview Host" of a given size,
// prints its handle in decimal, and hands the keys it gets on to its child
// (printing "key VK" for each key press handed on).
//   host.exe WIDTH HEIGHT [--at X Y] [--destroy-after SECONDS] [--framed]
//            [--redraw-every MS] [--box-closed-by-f12]
// With --framed the window has a sizing frame and a client edge, so its
// client area is smaller than its outer rectangle; the second line it prints
// is the client area in screen coordinates, "client LEFT TOP RIGHT BOTTOM".
// With --redraw-every it invalidates and erases itself and its children and
// has them repainted at once, again and again. With --box-closed-by-f12 the
// preview box is a child window inside the host, as in the display settings,
// its handle is the one printed, and the key F12 destroys it (printing "box
// destroyed") while the host stays.
// With --destroy-after it destroys its window after that time (prints
// "destroyed") and stays a few seconds more, so that a preview living in it
// loses its parent while the host process is still there.
#include "handles.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <utility>

namespace rollimar {
namespace {

constexpr wchar_t kClassName[] = L"RollimarPreviewHost";
constexpr wchar_t kTitle[] = L"Preview Host";
// A colour the test desktop does not hold, exact in 5-6-5, so that any part of
// the box the preview leaves undrawn shows in a screenshot.
constexpr COLORREF kBackground = RGB(0x20, 0x40, 0x80);
constexpr UINT_PTR kDestroyTimer = 1;
constexpr UINT_PTR kRedrawTimer = 2;
constexpr UINT kLingerMs = 5000;

struct Options {
  int width = 0;
  int height = 0;
  int x = 100;
  int y = 100;
  int destroyAfterMs = -1;
  bool framed = false;
  int redrawEveryMs = -1;
  bool childBox = false;
};

bool ParseInt(const wchar_t* text, int& value) {
  wchar_t* end = nullptr;
  long parsed = std::wcstol(text, &end, 10);
  if (end == text || *end != L'\0') return false;
  value = static_cast<int>(parsed);
  return true;
}

bool ParseOptions(int argc, wchar_t** argv, Options& options) {
  if (argc < 3 || !ParseInt(argv[1], options.width) || !ParseInt(argv[2], options.height)) return false;
  for (int i = 3; i < argc; ++i) {
    std::wstring arg = argv[i];
    if (arg == L"--at" && i + 2 < argc) {
      if (!ParseInt(argv[i + 1], options.x) || !ParseInt(argv[i + 2], options.y)) return false;
      i += 2;
    } else if (arg == L"--destroy-after" && i + 1 < argc) {
      int seconds = 0;
      if (!ParseInt(argv[i + 1], seconds)) return false;
      options.destroyAfterMs = seconds * 1000;
      i += 1;
    } else if (arg == L"--box-closed-by-f12") {
      options.childBox = true;
    } else if (arg == L"--framed") {
      options.framed = true;
    } else if (arg == L"--redraw-every" && i + 1 < argc) {
      if (!ParseInt(argv[i + 1], options.redrawEveryMs) || options.redrawEveryMs <= 0) return false;
      i += 1;
    } else {
      return false;
    }
  }
  return options.width > 0 && options.height > 0;
}

void PrintLine(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Keys typed into the host go on to the preview, as if the user had typed
// them into the preview itself; the test then sees whether the preview reacts.
bool IsKeyMessage(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP ||
         message == WM_CHAR;
}

// What the window procedure needs besides the window: whether the window went
// by the timer (then the process stays a while) or was closed (then it ends).
struct HostState {
  bool destroyedByTimer = false;
  HWND box = nullptr;
};

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  auto* state = reinterpret_cast<HostState*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_KEYDOWN && wParam == VK_F12 && state != nullptr && state->box != nullptr) {
    ::DestroyWindow(std::exchange(state->box, nullptr));
    PrintLine("box destroyed");
    return 0;
  }
  if (IsKeyMessage(message)) {
    if (HWND child = ::GetWindow(window, GW_CHILD)) {
      ::PostMessageW(child, message, wParam, lParam);
      // Tells the test that the key really went on to the preview.
      if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        char line[32];
        std::snprintf(line, sizeof line, "key %u", static_cast<unsigned>(wParam));
        PrintLine(line);
      }
    }
    return 0;
  }
  switch (message) {
    case WM_TIMER:
      if (wParam == kRedrawTimer) {
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      } else if (wParam == kDestroyTimer && state != nullptr) {
        ::KillTimer(window, kDestroyTimer);
        state->destroyedByTimer = true;
        ::DestroyWindow(window);
      }
      return 0;
    case WM_DESTROY:
      PrintLine("destroyed");
      // A thread timer, since the window that could own one is going.
      if (state != nullptr && state->destroyedByTimer) {
        ::SetTimer(nullptr, 0, kLingerMs, nullptr);
      } else {
        ::PostQuitMessage(0);
      }
      return 0;
    default: return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

int Run(const Options& options) {
  HostState state;
  UniqueBrush background(::CreateSolidBrush(kBackground));
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = HostProc;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = background.get();
  windowClass.lpszClassName = kClassName;
  if (::RegisterClassExW(&windowClass) == 0) return 2;

  // A pop-up has no frame, so its outer rectangle is its client area, like the
  // preview box of the display settings. WS_CLIPCHILDREN keeps the host's own
  // painting off the preview.
  const DWORD frame = options.framed ? WS_THICKFRAME : 0;
  const DWORD edge = options.framed ? WS_EX_CLIENTEDGE : 0;
  HWND window =
      ::CreateWindowExW(edge, kClassName, kTitle, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | frame, options.x, options.y,
                        options.width, options.height, nullptr, nullptr, windowClass.hInstance, &state);
  if (window == nullptr) return 2;
  ::SetForegroundWindow(window);
  ::SetFocus(window);
  HWND previewBox = window;
  if (options.childBox) {
    state.box =
        ::CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, options.width - 20,
                          options.height - 20, window, nullptr, windowClass.hInstance, nullptr);
    if (state.box == nullptr) return 2;
    previewBox = state.box;
  }
  char line[32];
  std::snprintf(line, sizeof line, "%llu", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(previewBox)));
  PrintLine(line);
  RECT client{};
  ::GetClientRect(window, &client);
  ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  char clientLine[64];
  std::snprintf(clientLine, sizeof clientLine, "client %ld %ld %ld %ld", client.left, client.top, client.right,
                client.bottom);
  PrintLine(clientLine);
  if (options.redrawEveryMs > 0) ::SetTimer(window, kRedrawTimer, static_cast<UINT>(options.redrawEveryMs), nullptr);
  if (options.destroyAfterMs >= 0)
    ::SetTimer(window, kDestroyTimer, static_cast<UINT>(options.destroyAfterMs), nullptr);

  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER && message.hwnd == nullptr) break;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace
}  // namespace rollimar

int wmain(int argc, wchar_t** argv) {
  rollimar::Options options;
  if (!rollimar::ParseOptions(argc, argv, options)) {
    std::fputs(
        "usage: host.exe WIDTH HEIGHT [--at X Y] [--destroy-after SECONDS] [--framed] [--redraw-every MS]"
        " [--box-closed-by-f12]\n",
        stderr);
    return 2;
  }
  return rollimar::Run(options);
}
