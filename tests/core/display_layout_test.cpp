// LayOverDisplays: the saver window over the virtual screen with the
// monitors in its coordinates, the primary first; no monitor to cover while
// the only output is off; no window at all for figures it cannot lie over.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "display_layout.h"

namespace rollimar {
namespace {

// Runs LayOverDisplays over tables of made-up display arrangements, so no real monitor is needed.
// Each row is built by Displays and carries the expected result. The first test checks the whole
// returned layout for arrangements that can be covered, the second only the fit value for those
// that cannot. The two limits below put rectangles at the edge of the 32-bit coordinates.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The primary's size is passed apart from the monitor list, so a row can make the two disagree, as
// "an empty primary" does with height 0 beside a 1024x768 monitor.
DisplayLayout Displays(PixelRect virtualScreen, int32_t primaryWidth, int32_t primaryHeight,
                       std::vector<ScreenMonitor> monitors) {
  DisplayLayout displays;
  displays.virtualScreen = virtualScreen;
  displays.primaryWidth = primaryWidth;
  displays.primaryHeight = primaryHeight;
  displays.monitors = std::move(monitors);
  return displays;
}

TEST(DisplayLayout, CoversTheVirtualScreenWithThePrimaryFirst) {
  struct Case {
    const char* name;
    DisplayLayout displays;
    PixelRect window;
    // Expected in window coordinates: each monitor's position minus the window's corner. With the
    // window at -800, the primary at 0 lands at 800 and the monitor at -800 lands at 0.
    std::vector<MonitorRect> monitors;
  };
  const std::vector<Case> cases = {
      {"one monitor",
       Displays({0, 0, 1024, 768}, 1024, 768, {{{0, 0, 1024, 768}, true}}),
       {0, 0, 1024, 768},
       {{0, 0, 1024, 768}}},
      // The primary listed second, right of a lower monitor at negative x.
      {"left of the primary",
       Displays({-800, 0, 1824, 768}, 1024, 768, {{{-800, 0, 800, 600}, false}, {{0, 0, 1024, 768}, true}}),
       {-800, 0, 1824, 768},
       {{800, 0, 1024, 768}, {0, 0, 800, 600}}},
      {"a monitor added right of the primary",
       Displays({0, 0, 2304, 1024}, 1024, 768, {{{0, 0, 1024, 768}, true}, {{1024, 0, 1280, 1024}, false}}),
       {0, 0, 2304, 1024},
       {{0, 0, 1024, 768}, {1024, 0, 1280, 1024}}},
  };
  for (const auto& c : cases) {
    const SaverLayout layout = LayOverDisplays(c.displays);
    ASSERT_EQ(layout.fit, LayoutFit::Covered) << c.name;
    EXPECT_EQ(layout.window.left, c.window.left) << c.name;
    EXPECT_EQ(layout.window.top, c.window.top) << c.name;
    EXPECT_EQ(layout.window.width, c.window.width) << c.name;
    EXPECT_EQ(layout.window.height, c.window.height) << c.name;
    // The screen size is the primary's alone, while windowWidth and windowHeight span all
    // monitors: 1024 against 1824 in the second row.
    EXPECT_EQ(layout.screen.width, c.displays.primaryWidth) << c.name;
    EXPECT_EQ(layout.screen.height, c.displays.primaryHeight) << c.name;
    EXPECT_EQ(layout.screen.windowWidth, c.window.width) << c.name;
    EXPECT_EQ(layout.screen.windowHeight, c.window.height) << c.name;
    EXPECT_FALSE(layout.screen.previewing) << c.name;
    // Must stop the test on a mismatch, since the loop below indexes both lists by the expected
    // count.
    ASSERT_EQ(layout.screen.monitors.size(), c.monitors.size()) << c.name;
    for (std::size_t i = 0; i < c.monitors.size(); ++i) {
      const MonitorRect& got = layout.screen.monitors[i];
      const MonitorRect& want = c.monitors[i];
      EXPECT_TRUE(got.left == want.left && got.top == want.top && got.width == want.width && got.height == want.height)
          << c.name << ", monitor " << i << ": " << got.left << "," << got.top << " " << got.width << "x" << got.height;
    }
  }
}

TEST(DisplayLayout, NoMonitorOrNoPlace) {
  struct Case {
    const char* name;
    DisplayLayout displays;
    LayoutFit fit;
  };
  // The first row also has an empty primary and a right edge past kMax, so NoMonitor has to win
  // over Unplaceable. In the last row the far monitor's own right edge is exactly kMax and still
  // fits; only shifting it by 2000 into window coordinates overflows.
  const std::vector<Case> cases = {
      // What Wine reports while the only output is off.
      {"the only output off", Displays({kMax, kMax, 1, 1}, 0, 0, {}), LayoutFit::NoMonitor},
      {"an empty virtual screen", Displays({0, 0, 0, 768}, 1024, 768, {{{0, 0, 1024, 768}, true}}),
       LayoutFit::Unplaceable},
      {"an empty primary", Displays({0, 0, 1024, 768}, 1024, 0, {{{0, 0, 1024, 768}, true}}), LayoutFit::Unplaceable},
      {"a virtual screen past the coordinates", Displays({kMax, 0, 2, 768}, 1024, 768, {{{0, 0, 1024, 768}, true}}),
       LayoutFit::Unplaceable},
      {"a primary too far from the virtual screen",
       Displays({kMin, 0, 1024, 768}, 1024, 768, {{{kMin, 0, 1024, 768}, true}}), LayoutFit::Unplaceable},
      {"a monitor too far from the virtual screen",
       Displays({-2000, 0, 3024, 768}, 1024, 768, {{{0, 0, 1024, 768}, true}, {{kMax - 10, 0, 10, 768}, false}}),
       LayoutFit::Unplaceable},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LayOverDisplays(c.displays).fit, c.fit) << c.name;
  }
}

}  // namespace
}  // namespace rollimar
