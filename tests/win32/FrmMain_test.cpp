// The saver window through display changes the system announces, in-process
// (Wine announces none of the X server's, which the end-to-end tests make):
// moved off the screen, as Wine parks a window while no output is on, it is
// laid over the virtual screen again at once on WM_DISPLAYCHANGE and on a new
// work area. The preview stays in its host's box.
#include "FrmMain.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "loop_steps.h"

namespace rollimar {
namespace {

constexpr UINT kStepMs = 600;

// The steps inside the saver's own message loop; each must run before the
// saver ends.
void RunSteps(Application& app, std::vector<std::function<void()>> steps) {
  const std::size_t count = steps.size();
  EXPECT_EQ(RunLoopSteps(app, std::move(steps), kStepMs), count) << "the saver ended before its steps";
}

RECT WindowRect(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return rect;
}

RECT VirtualScreen() {
  const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  return RECT{left, top, left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

bool Same(const RECT& a, const RECT& b) { return ::EqualRect(&a, &b) != FALSE; }

void MoveAway(HWND window) {
  ::SetWindowPos(window, nullptr, -32768, -32768, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_FALSE(Same(WindowRect(window), VirtualScreen()));
}

TEST(SaverWindowTest, LaidOverTheScreenAgainAfterADisplayChange) {
  Application app("display change");
  TROLLIMARSaver saver(app, nullptr);
  ASSERT_TRUE(saver.Create());
  const HWND window = saver.Handle();
  ASSERT_TRUE(Same(WindowRect(window), VirtualScreen()));
  const RECT screen = VirtualScreen();
  const LPARAM size = MAKELPARAM(screen.right - screen.left, screen.bottom - screen.top);
  RunSteps(app, {
                    [&] {
                      MoveAway(window);
                      ::SendMessageW(window, WM_DISPLAYCHANGE, 32, size);
                      EXPECT_TRUE(Same(WindowRect(window), VirtualScreen())) << "not at once on WM_DISPLAYCHANGE";
                      MoveAway(window);
                      ::SendMessageW(window, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
                      EXPECT_TRUE(Same(WindowRect(window), VirtualScreen())) << "not at once on a new work area";
                    },
                });
}

TEST(SaverWindowTest, ThePreviewStaysInItsHostsBox) {
  Application app("display change");
  const HWND host = ::CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 10, 10, 152, 112, nullptr, nullptr,
                                      nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  {
    TROLLIMARSaver preview(app, host);
    ASSERT_TRUE(preview.Create());
    const HWND window = preview.Handle();
    const RECT box = WindowRect(window);
    RunSteps(app, {
                      [&] {
                        ::SendMessageW(window, WM_DISPLAYCHANGE, 32, MAKELPARAM(800, 600));
                        EXPECT_TRUE(Same(WindowRect(window), box));
                      },
                  });
  }
  ::DestroyWindow(host);
}

}  // namespace
}  // namespace rollimar
