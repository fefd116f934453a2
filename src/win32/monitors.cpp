// EnumDisplayMonitors with GetMonitorInfoW: rectangles from the monitor
// information, since the display settings of a second display can read 0x0.
#include "monitors.h"

namespace rollimar {

namespace {

struct FoundMonitor {
  RECT rect;
  bool primary;
};

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM found) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (::GetMonitorInfoW(monitor, &info)) {
    reinterpret_cast<std::vector<FoundMonitor>*>(found)->push_back(
        FoundMonitor{info.rcMonitor, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  }
  return TRUE;
}

}  // namespace

std::vector<MonitorRect> DisplayMonitors(POINT origin, int32_t primaryWidth, int32_t primaryHeight) {
  std::vector<FoundMonitor> found;
  ::EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&found));
  std::vector<MonitorRect> monitors{MonitorRect{-origin.x, -origin.y, primaryWidth, primaryHeight}};
  for (const FoundMonitor& monitor : found) {
    if (monitor.primary) continue;
    monitors.push_back(MonitorRect{monitor.rect.left - origin.x, monitor.rect.top - origin.y,
                                   monitor.rect.right - monitor.rect.left, monitor.rect.bottom - monitor.rect.top});
  }
  return monitors;
}

}  // namespace rollimar
