// EnumDisplayMonitors with GetMonitorInfoW: rectangles from the monitor
// information, since the display settings of a second display can read 0x0.
#include "monitors.h"

#include "handles.h"

namespace rollimar {

namespace {

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM found) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (::GetMonitorInfoW(monitor, &info)) {
    // The size in 64 bits: the core refuses what does not fit.
    const RECT& rect = info.rcMonitor;
    const auto width = static_cast<int32_t>(int64_t{rect.right} - rect.left);
    const auto height = static_cast<int32_t>(int64_t{rect.bottom} - rect.top);
    reinterpret_cast<std::vector<ScreenMonitor>*>(found)->push_back(
        ScreenMonitor{PixelRect{rect.left, rect.top, width, height}, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  }
  return TRUE;
}

}  // namespace

DisplayLayout MeasureDisplays() {
  DisplayLayout displays;
  displays.virtualScreen = PixelRect{::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                                     ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  displays.primaryWidth = ::GetSystemMetrics(SM_CXSCREEN);
  displays.primaryHeight = ::GetSystemMetrics(SM_CYSCREEN);
  ::EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&displays.monitors));
  return displays;
}

}  // namespace rollimar
