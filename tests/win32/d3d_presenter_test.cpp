// The Direct3D 11 presenter on Wine's Direct3D (Mesa's software renderer
// here): the back buffer and the screen show pixel for pixel what the CPU's
// presentation shows of the same frame, stretched (the tie rows of 640x480
// over 1920x1080 included), over two monitors and 1:1 at a place; injected
// failures at set-up and at a present are reported, and nothing works after.
#include "d3d_presenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap.h"
#include "handles.h"
#include "presentation.h"
#include "trial_measures.h"

namespace rollimar {
namespace {

// A frame whose neighbouring pixels differ in every direction: red follows
// the column, green the row, so a texel one off shows.
struct TestFrame {
  // The view points into this object's own pixel buffer, so a copy of the frame would still view
  // the original's pixels. The tests keep each frame as a local that outlives its use.
  TestFrame(int32_t width, int32_t height) : pixels(static_cast<std::size_t>(width) * height) {
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t red = static_cast<uint32_t>(x) % 32;
        const uint32_t green = static_cast<uint32_t>(y) % 64;
        // Red repeats after 32 columns and green after 64 rows; blue tells the repeats apart.
        // Pixel (33, 65) has red 1, green 1 and blue 1 + 3 = 4, which packs to 0x0824, while (1,
        // 1) gives 0x0820.
        const uint32_t blue = static_cast<uint32_t>(x / 32 + 3 * (y / 64)) % 32;
        pixels[static_cast<std::size_t>(y) * width + x] = static_cast<uint16_t>(red << 11 | green << 5 | blue);
      }
    }
    // The rows follow each other without padding, so the stride is exactly two bytes for each
    // pixel.
    view = FrameView{reinterpret_cast<uint8_t*>(pixels.data()), 2 * width, width, height, PixelFormat::pf16bit};
  }
  std::vector<uint16_t> pixels;
  FrameView view;
};

// What the CPU presentation shows on a window of width x height: black, and
// each monitor's show drawn over its rectangle (1:1 frames clipped by the
// window only, as GDI clips them).
std::vector<uint32_t> CpuPicture(const FrameView& frame, int32_t width, int32_t height,
                                 const std::vector<MonitorShow>& shows) {
  // Zero is black, so a black monitor and any part of the window outside every monitor need no
  // drawing.
  std::vector<uint32_t> picture(static_cast<std::size_t>(width) * height, 0);
  for (const MonitorShow& show : shows) {
    if (show.black) continue;
    const MonitorRect& monitor = show.monitor;
    if (show.placement.stretched) {
      // Each stretched monitor is enlarged on its own, with its own scale, and then copied into
      // place.
      std::vector<uint32_t> part(static_cast<std::size_t>(monitor.width) * monitor.height);
      FrameEnlarger(frame.width, frame.height, monitor.width, monitor.height)
          .EnlargePortable(frame, XrgbView{reinterpret_cast<uint8_t*>(part.data()), 4 * monitor.width, monitor.width,
                                           monitor.height});
      for (int32_t y = 0; y < monitor.height; ++y) {
        // Copied row by row because the window may be wider than the monitor. Nothing is clipped
        // here: the monitor's rectangle must lie inside the window.
        std::memcpy(&picture[static_cast<std::size_t>(monitor.top + y) * width + monitor.left],
                    &part[static_cast<std::size_t>(y) * monitor.width], 4 * static_cast<std::size_t>(monitor.width));
      }
    } else {
      // A 1:1 frame is composed on the whole window, not on its monitor, so a frame reaching past
      // the monitor's edge is cut only at the window's edge.
      PresentationSetup setup;
      setup.frameWidth = frame.width;
      setup.frameHeight = frame.height;
      setup.screenWidth = width;
      setup.screenHeight = height;
      setup.stretched = false;
      std::vector<uint32_t> whole(picture.size());
      // The placement is relative to the monitor and is moved to window coordinates here. With the
      // monitor at 800 and the frame at (600, 468) in it, a 400x300 frame starts at (1400, 468)
      // and ends at (1800, 768), just on the bottom edge of a 1824x768 window.
      ScreenComposer(setup).Compose(
          frame,
          FramePlacement{false, monitor.left + show.placement.left, monitor.top + show.placement.top, frame.width,
                         frame.height},
          ScreenView{reinterpret_cast<uint8_t*>(whole.data()), 4 * width, width, height, ScreenFormat::Xrgb8888});
      // This replaces what earlier shows drew, so a list may hold one visible 1:1 show, with black
      // monitors beside it.
      picture = whole;
    }
  }
  return picture;
}

// The number of pixels that differ, and where the first one is.
::testing::AssertionResult SamePicture(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& expected,
                                       int32_t width) {
  // Checked before any pixel is read, as the loop indexes both pictures by the first one's size.
  // It also turns an empty back buffer reading into a plain failure.
  if (shown.size() != expected.size()) {
    return ::testing::AssertionFailure() << "sizes " << shown.size() << " and " << expected.size();
  }
  std::size_t differ = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // The count goes up only for a differing pixel, and its old value of 0 marks the first.
    if (shown[i] != expected[i] && differ++ == 0) first = i;
  }
  if (differ == 0) return ::testing::AssertionSuccess();
  // The index is turned back into column and row: 1921 in a picture 1920 wide is (1, 1). The
  // colours alone are printed in hexadecimal, since std::hex comes after the coordinates.
  return ::testing::AssertionFailure() << differ << " pixels differ, the first at (" << first % width << ", "
                                       << first / width << "): " << std::hex << shown[first] << " instead of "
                                       << expected[first];
}

// A borderless topmost window at the screen's origin, so that its client pixels and the screen's
// have the same coordinates. The tests declare it before the presenter, which is therefore
// destroyed first, while the window still exists.
class TestWindow {
 public:
  TestWindow(int32_t width, int32_t height) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"RollimarD3DTestWindow";
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    ::RegisterClassW(&windowClass);
    // A failed creation leaves a null handle, which most tests assert on before they go on.
    window_.reset(::CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, width,
                                    height, nullptr, nullptr, windowClass.hInstance, nullptr));
  }
  HWND Handle() const { return window_.get(); }

 private:
  UniqueWindow window_;
};

std::vector<MonitorShow> Stretched(std::initializer_list<MonitorRect> monitors) {
  std::vector<MonitorShow> shows;
  for (const MonitorRect& monitor : monitors) {
    // The placement starts at (0, 0) even for a monitor further right, because it counts from the
    // monitor's own corner.
    shows.push_back(MonitorShow{monitor, false, FramePlacement{true, 0, 0, monitor.width, monitor.height}});
  }
  return shows;
}

TEST(D3DPresenter, BackBufferEqualsTheCpuPresentation) {
  // The frame height is not listed, since each frame is 4:3: a width of 560 gives 420. In the
  // first case the vertical scale is 1080 / 480 = 2.25, so the centre of target row 4 falls at 4.5
  // / 2.25 = 2.0, right on the edge between source rows 1 and 2. In the two-monitor case the
  // window is 1024 + 800 = 1824 wide, and rows 600 to 767 under the smaller monitor must stay
  // black.
  const struct {
    const char* name;
    int32_t width;
    int32_t height;
    int32_t frameWidth;
    std::vector<MonitorShow> shows;
  } cases[] = {
      {"640x480 over 1920x1080", 1920, 1080, 640, Stretched({{0, 0, 1920, 1080}})},
      {"400x300 over 1366x768", 1366, 768, 400, Stretched({{0, 0, 1366, 768}})},
      {"320x240 over 3840x2160", 3840, 2160, 320, Stretched({{0, 0, 3840, 2160}})},
      {"560x420 over two monitors, 1024x768 and 800x600 at its right", 1824, 768, 560,
       Stretched({{0, 0, 1024, 768}, {1024, 0, 800, 600}})},
      {"400x300 1:1 at (123, 457) on 1920x1080",
       1920,
       1080,
       400,
       {MonitorShow{{0, 0, 1920, 1080}, false, FramePlacement{false, 123, 457, 400, 300}}}},
      {"400x300 1:1 on the primary at the right, the left monitor black",
       1824,
       768,
       400,
       {MonitorShow{{800, 0, 1024, 768}, false, FramePlacement{false, 600, 468, 400, 300}},
        MonitorShow{{0, 0, 800, 600}, true, FramePlacement{false, 600, 468, 400, 300}}}},
  };
  // Much smaller than the back buffers below, whose size comes from the setup; the comparison
  // reads the back buffer and not the window.
  TestWindow window(320, 240);
  ASSERT_NE(window.Handle(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TestFrame frame(c.frameWidth, c.frameWidth * 3 / 4);
    // A new presenter for each case, gone at the end of its turn, before the next one takes the
    // same window.
    D3DPresenter presenter(
        D3DPresenterSetup{window.Handle(), c.width, c.height, frame.view.width, frame.view.height, {}});
    ASSERT_FALSE(presenter.Failed()) << presenter.Failure();
    ASSERT_TRUE(presenter.Draw(frame.view, c.shows)) << presenter.Failure();
    // Read between Draw and Present, because DXGI does not promise what a back buffer holds after
    // a present with a discarding swap effect.
    EXPECT_TRUE(SamePicture(presenter.ReadBackBuffer(), CpuPicture(frame.view, c.width, c.height, c.shows), c.width));
    EXPECT_TRUE(presenter.Present()) << presenter.Failure();
  }
}

// The screen as Wine's screen DC reads it: the X root window.
std::vector<uint32_t> ScreenPixels(int32_t width, int32_t height) {
  XrgbBitmap copy(width, height);
  // A null window gives the DC of the whole screen.
  const WindowDc screen(nullptr);
  ::BitBlt(copy.Dc(), 0, 0, width, height, screen.get(), 0, 0, SRCCOPY);
  const XrgbView view = copy.View();
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(view.pixels + y * view.stride);
    // GDI gives the fourth byte of a 32-bit pixel no meaning, so it is cleared to compare equal
    // with the expected pictures.
    for (int32_t x = 0; x < width; ++x) pixels.push_back(row[x] & 0x00FFFFFFu);
  }
  return pixels;
}

// What reaches the X server does so a little after the call that drew it:
// `draw` is called, then the screen read, until it shows `expected` or
// the deadline has passed; the last reading is returned.
template <typename Draw>
std::vector<uint32_t> ScreenOnceItShows(const std::vector<uint32_t>& expected, int32_t width, int32_t height,
                                        Draw&& draw) {
  constexpr DWORD kDeadlineMs = 5000;
  const DWORD start = ::GetTickCount();
  std::vector<uint32_t> shown;
  // Draws and reads at least once. The unsigned difference of tick counts stays right when the
  // counter wraps: from 0xFFFFFFF0 to 0x00000010 is 32 ms.
  do {
    draw();
    shown = ScreenPixels(width, height);
    // After a timeout the last wrong reading goes back, so that the caller's comparison can name
    // the pixels that differ.
    if (shown == expected) break;
    ::Sleep(10);
  } while (::GetTickCount() - start < kDeadlineMs);
  return shown;
}

// Presented for real on the test's screen, full screen and 1:1.
TEST(D3DPresenter, ScreenShowsTheCpuPresentation) {
  const int32_t width = ::GetSystemMetrics(SM_CXSCREEN);
  const int32_t height = ::GetSystemMetrics(SM_CYSCREEN);
  // The 1:1 case needs room for a frame ending at 100 + 320 = 420 and 200 + 240 = 440; a cut frame
  // would prove less.
  ASSERT_GE(width, 640);
  ASSERT_GE(height, 480);
  const TestFrame frame(320, 240);
  const std::vector<MonitorShow> cases[] = {
      Stretched({{0, 0, width, height}}),
      {MonitorShow{{0, 0, width, height}, false, FramePlacement{false, 100, 200, 320, 240}}},
  };
  TestWindow window(width, height);
  ASSERT_NE(window.Handle(), nullptr);
  // One presenter shows both cases in turn, so the 1:1 case also proves that nothing of the
  // stretched picture is left around the frame.
  D3DPresenter presenter(D3DPresenterSetup{window.Handle(), width, height, frame.view.width, frame.view.height, {}});
  ASSERT_FALSE(presenter.Failed()) << presenter.Failure();
  for (const std::vector<MonitorShow>& shows : cases) {
    SCOPED_TRACE(shows[0].placement.stretched ? "stretched" : "1:1");
    const std::vector<uint32_t> expected = CpuPicture(frame.view, width, height, shows);
    bool presented = true;
    // The flag stays false after one failed Show, and the short circuit stops further calls, so
    // the assertion below reports that failure.
    const std::vector<uint32_t> shown =
        ScreenOnceItShows(expected, width, height, [&] { presented = presented && presenter.Show(frame.view, shows); });
    ASSERT_TRUE(presented) << presenter.Failure();
    EXPECT_TRUE(SamePicture(shown, expected, width));
  }
  std::printf("%s\n", presenter.Description().c_str());
}

// The fall-back: once the presenter is gone, what GDI draws on the same
// window reaches the screen.
TEST(D3DPresenter, GdiDrawsOnTheWindowAfterThePresenterWent) {
  const int32_t width = ::GetSystemMetrics(SM_CXSCREEN);
  const int32_t height = ::GetSystemMetrics(SM_CYSCREEN);
  const TestFrame frame(320, 240);
  TestWindow window(width, height);
  ASSERT_NE(window.Handle(), nullptr);
  {
    // The inner scope destroys the presenter before GDI draws.
    D3DPresenter presenter(D3DPresenterSetup{window.Handle(), width, height, frame.view.width, frame.view.height, {}});
    const std::vector<MonitorShow> shows = Stretched({{0, 0, width, height}});
    const std::vector<uint32_t> expected = CpuPicture(frame.view, width, height, shows);
    bool presented = true;
    // The reading is not compared here; the wait makes it likely that the presenter's picture is
    // up before GDI must replace it.
    ScreenOnceItShows(expected, width, height, [&] { presented = presented && presenter.Show(frame.view, shows); });
    ASSERT_TRUE(presented) << presenter.Failure();
  }
  // The screen reading has red in the high byte, 0xC81E5A, whereas a COLORREF has it in the low
  // byte; RGB() below names the same colour.
  const std::vector<uint32_t> expected(static_cast<std::size_t>(width) * height, 0xC81E5Au);
  const std::vector<uint32_t> shown = ScreenOnceItShows(expected, width, height, [&] {
    const WindowDc dc(window.Handle());
    const RECT all{0, 0, width, height};
    const UniqueBrush brush(::CreateSolidBrush(RGB(0xC8, 0x1E, 0x5A)));
    ::FillRect(dc.get(), &all, brush.get());
    ::GdiFlush();
  });
  EXPECT_TRUE(SamePicture(shown, expected, width));
}

TEST(D3DPresenter, InjectedFailuresAreReportedAndFinal) {
  TestWindow window(320, 240);
  ASSERT_NE(window.Handle(), nullptr);
  const TestFrame frame(160, 120);
  const std::vector<MonitorShow> shows = Stretched({{0, 0, 320, 240}});

  // Fails during construction, which reports through Failed() and a text and does not throw.
  D3DPresenter atCreation(D3DPresenterSetup{window.Handle(), 320, 240, 160, 120, InjectedFailure{true, 0}});
  EXPECT_TRUE(atCreation.Failed());
  EXPECT_NE(atCreation.Failure().find("injected"), std::string::npos) << atCreation.Failure();
  EXPECT_FALSE(atCreation.Show(frame.view, shows));
  EXPECT_FALSE(TrialConditionsFor(atCreation).delegatedAvailable);

  // The second present fails: the Show below uses up the first, and the separate Draw then
  // succeeds, which pins the failure on Present alone.
  D3DPresenter atPresent(D3DPresenterSetup{window.Handle(), 320, 240, 160, 120, InjectedFailure{false, 2}});
  ASSERT_FALSE(atPresent.Failed()) << atPresent.Failure();
  EXPECT_TRUE(TrialConditionsFor(atPresent).delegatedAvailable);
  EXPECT_TRUE(atPresent.Show(frame.view, shows)) << atPresent.Failure();
  EXPECT_TRUE(atPresent.Draw(frame.view, shows));
  EXPECT_FALSE(atPresent.Present());
  EXPECT_TRUE(atPresent.Failed());
  EXPECT_NE(atPresent.Failure().find("DXGI_ERROR_DEVICE_REMOVED"), std::string::npos) << atPresent.Failure();
  // The failure is final: drawing is refused and the back buffer reads as empty.
  EXPECT_FALSE(atPresent.Draw(frame.view, shows));
  EXPECT_TRUE(atPresent.ReadBackBuffer().empty());
}

// Run by ctest with Wine told to load no d3d11 or no d3dcompiler_47 (see
// CMakeLists.txt); skipped in the ordinary run, where both are there.
TEST(D3DPresenterWithoutDll, NamesTheMissingDll) {
  const char* overrides = std::getenv("WINEDLLOVERRIDES");
  std::string missing;
  for (const char* dll : {"d3d11", "d3dcompiler_47"}) {
    // Looks for an entry such as "d3d11=d" in the variable; if both libraries are listed, the
    // later one in this list is the one expected in the message.
    if (overrides != nullptr && std::strstr(overrides, (std::string(dll) + "=d").c_str()) != nullptr) missing = dll;
  }
  if (missing.empty()) GTEST_SKIP() << "needs WINEDLLOVERRIDES=d3d11=d or d3dcompiler_47=d";
  TestWindow window(320, 240);
  D3DPresenter presenter(D3DPresenterSetup{window.Handle(), 320, 240, 160, 120, {}});
  EXPECT_TRUE(presenter.Failed());
  EXPECT_NE(presenter.Failure().find("LoadLibrary " + missing + ".dll"), std::string::npos) << presenter.Failure();
  EXPECT_FALSE(TrialConditionsFor(presenter).delegatedAvailable);
}

TEST(D3DPresenter, RefusesWhatItCannotShowExactly) {
  TestWindow window(320, 240);
  ASSERT_NE(window.Handle(), nullptr);
  const TestFrame frame(400, 300);
  // A monitor smaller than the frame: GDI shrinks it, which this does not.
  D3DPresenter shrinking(D3DPresenterSetup{window.Handle(), 320, 240, 400, 300, {}});
  ASSERT_FALSE(shrinking.Failed()) << shrinking.Failure();
  // Set-up succeeds because the monitors are first known at Draw, which must refuse to fit 400x300
  // into 320x240.
  EXPECT_FALSE(shrinking.Draw(frame.view, Stretched({{0, 0, 320, 240}})));
  // A frame of another size than the one planned.
  D3DPresenter otherSize(D3DPresenterSetup{window.Handle(), 800, 600, 320, 240, {}});
  ASSERT_FALSE(otherSize.Failed()) << otherSize.Failure();
  EXPECT_FALSE(otherSize.Draw(frame.view, Stretched({{0, 0, 800, 600}})));
  // A refused frame size counts as a failure of the presenter itself, not just of that one call.
  EXPECT_TRUE(otherSize.Failed());
}

TEST(D3DPresenter, ResizedBackBufferShowsTheNewSize) {
  TestWindow window(320, 240);
  ASSERT_NE(window.Handle(), nullptr);
  const TestFrame frame(240, 180);
  D3DPresenter presenter(D3DPresenterSetup{window.Handle(), 1024, 768, 240, 180, {}});
  // Shown once at the old size first, so that Resize has to replace buffers already in use.
  ASSERT_TRUE(presenter.Show(frame.view, Stretched({{0, 0, 1024, 768}}))) << presenter.Failure();
  ASSERT_TRUE(presenter.Resize(1280, 1024)) << presenter.Failure();
  // The new size has another shape: the scales go from 4.27 both ways to 1280 / 240 = 5.33 across
  // and 1024 / 180 = 5.69 down, so a scale kept from before the resize would show.
  const std::vector<MonitorShow> shows = Stretched({{0, 0, 1280, 1024}});
  ASSERT_TRUE(presenter.Draw(frame.view, shows)) << presenter.Failure();
  EXPECT_TRUE(SamePicture(presenter.ReadBackBuffer(), CpuPicture(frame.view, 1280, 1024, shows), 1280));
}

}  // namespace
}  // namespace rollimar
