// restartbox.exe: another program's top-most box coming to the front while the
// saver runs, as an updater's "Restart now?" question does.
//   restartbox.exe [--when-saver-shows] [--delay MS]
// Waits MS milliseconds (default 0), with --when-saver-shows first until the
// saver's window is shown, then shows a top-most Yes/No box that takes the
// foreground. Prints "shown" once the box is active and "answer yes" or
// "answer no" when it is closed.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

HHOOK activationHook = nullptr;

void PrintLine(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The box's activation, seen by a hook of this thread: the box is up and in
// front.
LRESULT CALLBACK WatchActivation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && activationHook != nullptr) {
    PrintLine("shown");
    const HHOOK hook = activationHook;
    activationHook = nullptr;
    const LRESULT result = ::CallNextHookEx(hook, code, wParam, lParam);
    ::UnhookWindowsHookEx(hook);
    return result;
  }
  return ::CallNextHookEx(activationHook, code, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  bool whenSaverShows = false;
  DWORD delayMs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--when-saver-shows") {
      whenSaverShows = true;
    } else if (arg == L"--delay" && i + 1 < argc) {
      delayMs = static_cast<DWORD>(std::wcstoul(argv[++i], nullptr, 10));
    } else {
      std::fputs("usage: restartbox.exe [--when-saver-shows] [--delay MS]\n", stderr);
      return 2;
    }
  }
  if (whenSaverShows) {
    for (;;) {
      const HWND saver = ::FindWindowW(L"TROLLIMARSaver", nullptr);
      if (saver != nullptr && ::IsWindowVisible(saver)) break;
      ::Sleep(10);
    }
  }
  ::Sleep(delayMs);
  activationHook = ::SetWindowsHookExW(WH_CBT, WatchActivation, nullptr, ::GetCurrentThreadId());
  const int answer = ::MessageBoxW(nullptr, L"Updates are installed. Restart now?", L"Restart now?",
                                   MB_YESNO | MB_ICONQUESTION | MB_TOPMOST | MB_SETFOREGROUND);
  PrintLine(answer == IDYES ? "answer yes" : "answer no");
  return 0;
}
