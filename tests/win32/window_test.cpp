// The window procedure of our window layer: every message, the window's last
// one included, reaches the handler and the default procedure with the real
// window.
#include "window.h"

#include <gtest/gtest.h>

#include <vector>

namespace rollimar {
namespace {

class RecordingWindow : public BaseWindow<RecordingWindow> {
 public:
  explicit RecordingWindow(Application& app) : BaseWindow(app) {
    RegisterWindowClass(L"RollimarRecordingWindow", nullptr);
    CreateWindowOf(L"RollimarRecordingWindow", L"", 0, WS_POPUP, RECT{0, 0, 10, 10}, nullptr);
  }

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCDESTROY) ncDestroyWindow = Handle();
    return ::DefWindowProcW(Handle(), message, wParam, lParam);
  }

  HWND ncDestroyWindow = reinterpret_cast<HWND>(-1);
};

TEST(WindowTest, LastMessageStillNamesTheRealWindow) {
  Application app("window test");
  RecordingWindow window(app);
  const HWND handle = window.Handle();
  ASSERT_NE(handle, nullptr);
  ::DestroyWindow(handle);
  EXPECT_EQ(window.ncDestroyWindow, handle);
  // Destroyed from outside: no longer ours, and nothing left to destroy.
  EXPECT_EQ(window.Handle(), nullptr);
  EXPECT_FALSE(::IsWindow(handle));
}

}  // namespace
}  // namespace rollimar
