// Asking RandR and Xinerama for the monitors, and laying them out through
// the core's LayOverDisplays, as the Windows shell does with its monitors.
#include "monitors.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <vector>

#include "display_layout.h"
#include "x_errors.h"

namespace rollimar::x11 {

namespace {

struct Found {
  std::vector<ScreenMonitor> monitors;  // in root coordinates
  std::string source;
};

bool HasRandr15(Display* display) {
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  return XRRQueryExtension(display, &event, &error) && XRRQueryVersion(display, &major, &minor) &&
         (major > 1 || (major == 1 && minor >= 5));
}

std::vector<ScreenMonitor> RandrMonitors(Display* display, Window root) {
  std::vector<ScreenMonitor> found;
  if (!HasRandr15(display)) return found;
  ErrorTrap trap(display);
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
  for (int i = 0; monitors != nullptr && i < count; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    if (m.width > 0 && m.height > 0) {
      found.push_back(ScreenMonitor{PixelRect{m.x, m.y, m.width, m.height}, m.primary != 0});
    }
  }
  if (monitors != nullptr) XRRFreeMonitors(monitors);
  if (trap.Failed()) found.clear();
  return found;
}

std::vector<ScreenMonitor> XineramaMonitors(Display* display) {
  std::vector<ScreenMonitor> found;
  int event = 0;
  int error = 0;
  if (!XineramaQueryExtension(display, &event, &error) || !XineramaIsActive(display)) return found;
  int count = 0;
  XineramaScreenInfo* screens = XineramaQueryScreens(display, &count);
  for (int i = 0; screens != nullptr && i < count; ++i) {
    const XineramaScreenInfo& s = screens[i];
    // Xinerama names no primary: its first head is the one.
    if (s.width > 0 && s.height > 0) {
      found.push_back(ScreenMonitor{PixelRect{s.x_org, s.y_org, s.width, s.height}, found.empty()});
    }
  }
  if (screens != nullptr) XFree(screens);
  return found;
}

Found FindMonitors(Display* display, const Target& target) {
  std::vector<ScreenMonitor> randr = RandrMonitors(display, RootWindowOfScreen(target.screen));
  // Xinerama speaks for the display's first screen only. Where it joins
  // several screens into one, RandR sees only the first screen's outputs:
  // Xinerama's heads count then.
  std::vector<ScreenMonitor> xinerama;
  if (XScreenNumberOfScreen(target.screen) == 0) xinerama = XineramaMonitors(display);
  if (!randr.empty() && randr.size() >= xinerama.size()) return Found{std::move(randr), "RandR"};
  if (!xinerama.empty()) return Found{std::move(xinerama), "Xinerama"};
  return Found{{}, "the screen"};
}

RunScreen OneSurface(const Target& target) {
  return RunScreen{target.width, target.height, target.width, target.height, false};
}

// The monitors' parts on the window, in root coordinates; monitors off it
// go. A monitor may reach past a window that has not followed the screen.
std::vector<ScreenMonitor> OnWindow(const std::vector<ScreenMonitor>& monitors, const Target& target) {
  std::vector<ScreenMonitor> kept;
  for (const ScreenMonitor& monitor : monitors) {
    const int32_t left = std::max(monitor.rect.left, target.rootX);
    const int32_t top = std::max(monitor.rect.top, target.rootY);
    const int32_t right = std::min(monitor.rect.left + monitor.rect.width, target.rootX + target.width);
    const int32_t bottom = std::min(monitor.rect.top + monitor.rect.height, target.rootY + target.height);
    if (right > left && bottom > top) {
      kept.push_back(ScreenMonitor{PixelRect{left, top, right - left, bottom - top}, monitor.primary});
    }
  }
  return kept;
}

}  // namespace

MonitorScreen ScreenOfTarget(Display* display, const Target& target) {
  if (!target.spansScreen) return MonitorScreen{OneSurface(target), ""};
  Found found = FindMonitors(display, target);
  found.monitors = OnWindow(found.monitors, target);
  if (found.monitors.empty()) return MonitorScreen{OneSurface(target), found.source};
  // The primary is the one RandR marks, else the first.
  std::size_t primary = 0;
  for (std::size_t i = 0; i < found.monitors.size(); ++i) {
    if (found.monitors[i].primary) primary = i;
  }
  // In the core's screen coordinates the primary's corner is (0, 0); the
  // window's corner is where the target lies on the root.
  const PixelRect& first = found.monitors[primary].rect;
  DisplayLayout layout;
  layout.virtualScreen = PixelRect{target.rootX - first.left, target.rootY - first.top, target.width, target.height};
  layout.primaryWidth = first.width;
  layout.primaryHeight = first.height;
  for (std::size_t i = 0; i < found.monitors.size(); ++i) {
    const PixelRect& rect = found.monitors[i].rect;
    layout.monitors.push_back(
        ScreenMonitor{PixelRect{rect.left - first.left, rect.top - first.top, rect.width, rect.height}, i == primary});
  }
  const SaverLayout laid = LayOverDisplays(layout);
  if (laid.fit != LayoutFit::Covered) return MonitorScreen{OneSurface(target), found.source};
  return MonitorScreen{laid.screen, found.source};
}

void WatchMonitors(Display* display, const Target& target) {
  int event = 0;
  int error = 0;
  if (!target.spansScreen || !XRRQueryExtension(display, &event, &error)) return;
  XRRSelectInput(display, RootWindowOfScreen(target.screen),
                 RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
}

bool IsMonitorChange(Display* display, XEvent& event) {
  int base = 0;
  int error = 0;
  if (!XRRQueryExtension(display, &base, &error)) return false;
  if (event.type == base + RRScreenChangeNotify) {
    XRRUpdateConfiguration(&event);
    return true;
  }
  return event.type == base + RRNotify;
}

}  // namespace rollimar::x11
