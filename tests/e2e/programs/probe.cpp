// probe.exe: reads windows of other processes from inside Wine with ordinary
// window messages, for the end-to-end tests (what X cannot tell: the texts of
// a message box, window classes, the owning process).
//   probe.exe windows        every visible top-level window
//   probe.exe texts TITLE    the visible top-level windows titled TITLE and
//                            all their descendants
// One window per line, tab-separated, in UTF-8:
//   top|child  HWND  PID  CLASS  LEFT  TOP  RIGHT  BOTTOM  STYLE  TEXT
// (STYLE in hexadecimal)
// with "\n", "\t" and "\\" in TEXT escaped. Exit code 1 when nothing matched.
#include "handles.h"
#include "unicode.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace rollimar {
namespace {

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

// WM_GETTEXT reaches controls of other processes too (GetWindowTextW would
// not ask them); the timeout keeps a hung window from hanging the probe.
std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return {};
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             2000, &copied)) {
    return {};
  }
  text.resize(copied);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  int length = ::GetClassNameW(window, name, 256);
  return std::wstring(name, static_cast<size_t>(length > 0 ? length : 0));
}

void PrintWindow(const char* kind, HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  auto style = static_cast<unsigned long>(::GetWindowLongW(window, GWL_STYLE));
  std::printf("%s\t%llu\t%lu\t%s\t%ld\t%ld\t%ld\t%ld\t%08lx\t%s\n", kind,
              static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)), static_cast<unsigned long>(pid),
              Escape(ToUtf8(ClassOf(window))).c_str(), rect.left, rect.top, rect.right, rect.bottom, style,
              Escape(ToUtf8(TextOf(window))).c_str());
}

BOOL CALLBACK CollectVisible(HWND window, LPARAM param) {
  if (::IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
  PrintWindow("child", child);
  return TRUE;
}

std::vector<HWND> VisibleTopLevelWindows() {
  std::vector<HWND> windows;
  ::EnumWindows(CollectVisible, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

int ListWindows() {
  std::vector<HWND> windows = VisibleTopLevelWindows();
  for (HWND window : windows) PrintWindow("top", window);
  return windows.empty() ? 1 : 0;
}

int ListTexts(const std::wstring& title) {
  int found = 0;
  for (HWND window : VisibleTopLevelWindows()) {
    if (TextOf(window) != title) continue;
    ++found;
    PrintWindow("top", window);
    ::EnumChildWindows(window, PrintChild, 0);
  }
  return found > 0 ? 0 : 1;
}

}  // namespace
}  // namespace rollimar

int wmain(int argc, wchar_t** argv) {
  int result = 2;
  if (argc == 2 && std::wstring(argv[1]) == L"windows") {
    result = rollimar::ListWindows();
  } else if (argc == 3 && std::wstring(argv[1]) == L"texts") {
    result = rollimar::ListTexts(argv[2]);
  } else {
    std::fputs("usage: probe.exe windows | texts TITLE\n", stderr);
  }
  std::fflush(stdout);
  return result;
}
