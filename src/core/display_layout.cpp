// The saver window's place over the displays. The system's figures are taken
// as they come: everything is computed in 64 bits and refused where it does
// not fit the window's 32-bit coordinates.
#include "display_layout.h"

#include <limits>

namespace rollimar {

namespace {

bool FitsInt32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

}  // namespace

SaverLayout LayOverDisplays(const DisplayLayout& displays) {
  SaverLayout layout;
  if (displays.monitors.empty()) {
    layout.fit = LayoutFit::NoMonitor;
    return layout;
  }
  const PixelRect& area = displays.virtualScreen;
  if (area.width <= 0 || area.height <= 0 || displays.primaryWidth <= 0 || displays.primaryHeight <= 0 ||
      !FitsInt32(int64_t{area.left} + area.width) || !FitsInt32(int64_t{area.top} + area.height)) {
    return layout;
  }
  // A monitor's place in the window: its screen place less the window's
  // top-left corner.
  std::vector<MonitorRect> monitors;
  const auto add = [&](int64_t left, int64_t top, int32_t width, int32_t height) {
    const int64_t x = left - area.left;
    const int64_t y = top - area.top;
    if (!FitsInt32(x) || !FitsInt32(y)) return false;
    monitors.push_back(MonitorRect{static_cast<int32_t>(x), static_cast<int32_t>(y), width, height});
    return true;
  };
  if (!add(0, 0, displays.primaryWidth, displays.primaryHeight)) return layout;
  for (const ScreenMonitor& monitor : displays.monitors) {
    if (monitor.primary) continue;
    if (!add(monitor.rect.left, monitor.rect.top, monitor.rect.width, monitor.rect.height)) return layout;
  }
  layout.fit = LayoutFit::Covered;
  layout.window = area;
  layout.screen =
      RunScreen{displays.primaryWidth, displays.primaryHeight, area.width, area.height, false, std::move(monitors)};
  return layout;
}

}  // namespace rollimar
