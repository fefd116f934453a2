// dialogstate.exe: finds the options dialog of another process by its title and
// prints its state as one line of JSON (UTF-8), read with ordinary window
// messages, for the end-to-end tests.
//   dialogstate.exe [TITLE]        the dialog's state (TITLE defaults to 設定)
//   dialogstate.exe close [TITLE]  posts WM_CLOSE to it, as its close box does
// The state: the window and client rectangles, the focused control, the font
// face, the middle of the close box on the screen, and every child in creation order with its id, class, text,
// style, rectangle in client coordinates and, for track bars, position, range, line and page size, thumb length
// and tick count, for buttons the check state. Exit code 1 when no visible window has the title.
#include "handles.h"
#include "unicode.h"
// commctrl.h needs windows.h (from handles.h) first.
#include <commctrl.h>

#include <cstdio>
#include <string>

namespace rollimar {
namespace {

std::string Json(const std::wstring& text) {
  std::string out = "\"";
  for (char c : ToUtf8(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Json(const RECT& rect) {
  char text[64];
  std::snprintf(text, sizeof text, "[%ld, %ld, %ld, %ld]", rect.left, rect.top, rect.right, rect.bottom);
  return text;
}

// A message to a window of another process, with a timeout so that a hung
// dialog cannot hang the tests; 0 when it timed out.
LRESULT Ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  DWORD_PTR result = 0;
  if (!::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 2000, &result)) return 0;
  return static_cast<LRESULT>(result);
}

std::wstring TextOf(HWND window) {
  const auto length = static_cast<size_t>(Ask(window, WM_GETTEXTLENGTH));
  std::wstring text(length + 1, L'\0');
  const auto copied = static_cast<size_t>(Ask(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data())));
  text.resize(copied);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  const int length = ::GetClassNameW(window, name, 256);
  return std::wstring(name, static_cast<size_t>(length > 0 ? length : 0));
}

// The face of the font the window draws with. A font handle belongs to its
// process, so the face is read back from outside only where the system
// shares font objects between processes; otherwise null.
std::string FontFace(HWND window) {
  const auto font = reinterpret_cast<HFONT>(Ask(window, WM_GETFONT));
  LOGFONTW logFont{};
  if (font == nullptr || ::GetObjectW(font, sizeof logFont, &logFont) == 0) return "null";
  return Json(logFont.lfFaceName);
}

RECT ClientRectOf(HWND child, HWND dialog) {
  RECT rect{};
  ::GetWindowRect(child, &rect);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::string Control(HWND child, HWND dialog) {
  const std::wstring cls = ClassOf(child);
  const auto style = static_cast<unsigned long>(::GetWindowLongW(child, GWL_STYLE));
  char head[160];
  std::snprintf(head, sizeof head, "{\"id\": %d, \"style\": %lu, \"visible\": %s, \"rect\": ", ::GetDlgCtrlID(child),
                style, ::IsWindowVisible(child) ? "true" : "false");
  std::string out = head + Json(ClientRectOf(child, dialog)) + ", \"class\": " + Json(cls) +
                    ", \"text\": " + Json(TextOf(child)) + ", \"font\": " + FontFace(child);
  char extra[256] = "";
  if (::lstrcmpiW(cls.c_str(), TRACKBAR_CLASSW) == 0) {
    std::snprintf(extra, sizeof extra,
                  ", \"pos\": %ld, \"min\": %ld, \"max\": %ld, \"line\": %ld, \"page\": %ld, \"thumb\": %ld, "
                  "\"tics\": %ld",
                  static_cast<long>(Ask(child, TBM_GETPOS)), static_cast<long>(Ask(child, TBM_GETRANGEMIN)),
                  static_cast<long>(Ask(child, TBM_GETRANGEMAX)), static_cast<long>(Ask(child, TBM_GETLINESIZE)),
                  static_cast<long>(Ask(child, TBM_GETPAGESIZE)), static_cast<long>(Ask(child, TBM_GETTHUMBLENGTH)),
                  static_cast<long>(Ask(child, TBM_GETNUMTICS)));
  } else if (::lstrcmpiW(cls.c_str(), WC_BUTTONW) == 0) {
    std::snprintf(extra, sizeof extra, ", \"checked\": %ld", static_cast<long>(Ask(child, BM_GETCHECK)));
  }
  return out + extra + "}";
}

// The middle of the close box in screen coordinates, found by asking the
// window what lies under points of its caption (the frame may be drawn by a
// window manager or by the system itself); "null" when it has none.
std::string CloseBox(HWND dialog, const RECT& window) {
  POINT clientOrigin{0, 0};
  ::ClientToScreen(dialog, &clientOrigin);
  const auto hit = [dialog](LONG x, LONG y) {
    return Ask(dialog, WM_NCHITTEST, 0, MAKELPARAM(static_cast<short>(x), static_cast<short>(y))) == HTCLOSE;
  };
  const LONG row = (window.top + clientOrigin.y) / 2;
  LONG right = window.right - 1;
  while (right > window.left && !hit(right, row)) --right;
  if (right == window.left) return "null";
  LONG left = right;
  while (left > window.left && hit(left - 1, row)) --left;
  const LONG column = (left + right) / 2;
  LONG top = row;
  while (top > window.top && hit(column, top - 1)) --top;
  LONG bottom = row;
  while (bottom < clientOrigin.y && hit(column, bottom + 1)) ++bottom;
  char point[48];
  std::snprintf(point, sizeof point, "[%ld, %ld]", static_cast<long>(column), static_cast<long>((top + bottom) / 2));
  return point;
}

struct Search {
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK FindTitled(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (!::IsWindowVisible(window) || TextOf(window) != search->title) return TRUE;
  search->found = window;
  return FALSE;
}

HWND FindDialog(const std::wstring& title) {
  Search search{title};
  ::EnumWindows(FindTitled, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int PrintState(HWND dialog) {
  RECT window{};
  ::GetWindowRect(dialog, &window);
  RECT client{};
  ::GetClientRect(dialog, &client);
  DWORD pid = 0;
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  ::GetGUIThreadInfo(::GetWindowThreadProcessId(dialog, &pid), &thread);
  const int focus =
      thread.hwndFocus != nullptr && ::IsChild(dialog, thread.hwndFocus) ? ::GetDlgCtrlID(thread.hwndFocus) : -1;
  const bool active = thread.hwndActive == dialog;

  std::string out = "{\"title\": " + Json(TextOf(dialog)) + ", \"class\": " + Json(ClassOf(dialog)) +
                    ", \"pid\": " + std::to_string(pid) + ", \"window\": " + Json(window) +
                    ", \"client\": " + Json(client) + ", \"focus\": " + std::to_string(focus) +
                    ", \"active\": " + (active ? "true" : "false") + ", \"font\": " + FontFace(dialog) +
                    ", \"closeBox\": " + CloseBox(dialog, window) + ", \"controls\": [";
  // GW_HWNDNEXT from the first child walks the children in creation order.
  bool first = true;
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    out += (first ? "" : ", ") + Control(child, dialog);
    first = false;
  }
  out += "]}\n";
  std::fputs(out.c_str(), stdout);
  return 0;
}

}  // namespace
}  // namespace rollimar

int wmain(int argc, wchar_t** argv) {
  // Rectangles in real pixels, as the dialog (which is DPI aware) has them.
  ::SetProcessDPIAware();
  const std::wstring defaultTitle = L"\u8A2D\u5B9A";  // 設定
  const bool close = argc >= 2 && std::wstring(argv[1]) == L"close";
  const int titleArgument = close ? 2 : 1;
  const std::wstring title = argc > titleArgument ? argv[titleArgument] : defaultTitle;
  HWND dialog = rollimar::FindDialog(title);
  int result = 1;
  if (dialog != nullptr) {
    result = close ? (::PostMessageW(dialog, WM_CLOSE, 0, 0) ? 0 : 1) : rollimar::PrintState(dialog);
  }
  std::fflush(stdout);
  return result;
}
