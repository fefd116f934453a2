// The monitors a root window shows, as the core's display layout takes
// them: from RandR 1.5 (XRRGetMonitors), else from Xinerama, else the whole
// screen as one; and the RandR events that tell they changed.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "saver_run.h"
#include "target.h"

namespace rollimar::x11 {

struct MonitorScreen {
  RunScreen screen;
  // Where the monitors came from, for --verbose: "RandR", "Xinerama" or
  // "the screen".
  std::string source;
};

// The run's screen on the target: over a root (or a virtual root) the
// frame is laid over each monitor, the primary first; any other window is
// one surface.
MonitorScreen ScreenOfTarget(Display* display, const Target& target);

// Asks for RandR's screen-change events on the target's root, where the
// target spans the screen; does nothing elsewhere or without RandR.
void WatchMonitors(Display* display, const Target& target);

// Whether an event is one of RandR's that may move monitors; it is passed
// to Xlib's configuration record on the way.
bool IsMonitorChange(Display* display, XEvent& event);

}  // namespace rollimar::x11
