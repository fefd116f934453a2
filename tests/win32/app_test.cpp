// The application layer: a handler's error reaches the error box through the
// message loop, one box at a time and never inside a window procedure; the
// error of a failed system call keeps the system's message and its code; a
// close command sent to the hidden application window from another thread
// ends the message loop.
#include "app.h"
#include "system_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <thread>

#include "saver_error.h"
#include "window.h"

namespace rollimar {
namespace {

TEST(ThrowLastErrorTest, KeepsTheSystemsMessageAndItsCode) {
  ::SetLastError(ERROR_ACCESS_DENIED);
  try {
    ThrowLastError();
  } catch (const SystemCallError& error) {
    EXPECT_EQ(error.what(), SystemErrorText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(error.code(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The program entry's last-chance box takes it as the program's error.
    EXPECT_NE(dynamic_cast<const SaverError*>(&error), nullptr);
    return;
  }
  ADD_FAILURE() << "nothing thrown";
}

TEST(ThrowLastErrorTest, MessageHasNoFullStopOrLineBreakOfItsOwn) {
  const std::string text = SystemErrorText(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '.');
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
}

// What the error boxes of this thread did, seen by a CBT hook that also
// answers each box at once, as a user pressing OK would.
struct BoxWatch {
  HWND window = nullptr;  // the window whose paint fails
  int paints = 0;
  int open = 0;
  int mostOpen = 0;
  int shown = 0;
  int repaintsUnderBox = 0;
};
BoxWatch* watch = nullptr;

bool IsMessageBox(HWND window) {
  wchar_t name[16] = {};
  ::GetClassNameW(window, name, 16);
  return std::wstring_view(name) == L"#32770";
}

LRESULT CALLBACK WatchBoxes(int code, WPARAM wParam, LPARAM lParam) {
  const auto window = reinterpret_cast<HWND>(wParam);
  if (code == HCBT_CREATEWND && IsMessageBox(window)) {
    ++watch->open;
    ++watch->shown;
    watch->mostOpen = std::max(watch->mostOpen, watch->open);
  } else if (code == HCBT_DESTROYWND && IsMessageBox(window)) {
    --watch->open;
  } else if (code == HCBT_ACTIVATE && IsMessageBox(window)) {
    // The failing window is painted again while the box is up, as it would
    // be when the box had covered it; its error must wait for this box.
    if (watch->repaintsUnderBox < 2) {
      ++watch->repaintsUnderBox;
      ::RedrawWindow(watch->window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    ::PostMessageW(window, WM_COMMAND, IDOK, 0);
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

class FailingPaintWindow : public BaseWindow<FailingPaintWindow> {
 public:
  explicit FailingPaintWindow(Application& app) : BaseWindow(app) {
    RegisterWindowClass(L"RollimarTestFailingPaint", static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    CreateWindowOf(L"RollimarTestFailingPaint", L"failing paint", 0, WS_POPUP | WS_VISIBLE, RECT{0, 0, 80, 60},
                   app.Handle());
  }

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return ::DefWindowProcW(Handle(), message, wParam, lParam);
    ++watch->paints;
    throw SaverError("paint failed");
  }
};

TEST(ApplicationTest, HandlerErrorsShowOneBoxAtATime) {
  BoxWatch seen;
  watch = &seen;
  Application app("handler errors");
  FailingPaintWindow window(app);
  seen.window = window.Handle();
  const HHOOK hook = ::SetWindowsHookExW(WH_CBT, &WatchBoxes, nullptr, ::GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  int turns = 0;
  app.SetIdleHandler([&] {
    if (++turns > 20) app.Terminate();
    ::Sleep(1);
  });
  app.Run();
  ::UnhookWindowsHookEx(hook);
  watch = nullptr;

  EXPECT_EQ(seen.repaintsUnderBox, 2);
  EXPECT_EQ(seen.paints, 3);
  EXPECT_EQ(seen.shown, seen.paints) << "one box for each failed paint";
  EXPECT_EQ(seen.mostOpen, 1) << "a box opened while another was up";
}

// The installer closes every running copy this way, whichever window it shows.
TEST(ApplicationTest, CloseSentToTheApplicationWindowEndsTheLoop) {
  Application app("close from outside");
  const HWND window = app.Handle();
  std::thread installer([window] {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, 5000, &result);
  });
  int turns = 0;
  app.SetIdleHandler([&] {
    // A loop that no close ends would run on; this ends it after 5 s.
    if (++turns > 500) app.Terminate();
    ::Sleep(10);
  });
  app.Run();
  installer.join();
  EXPECT_LT(turns, 500) << "the loop ran on after the close command";
  EXPECT_TRUE(::IsWindow(window)) << "the window goes with the application, not with the close";
}

}  // namespace
}  // namespace rollimar
