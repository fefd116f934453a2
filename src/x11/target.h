// The window rollimar draws on: one of its own (4:3, titled, over the
// desktop it covers), the daemon's window from XSCREENSAVER_WINDOW, a
// virtual root, the root, or a window named by id; with its visual, size and
// place, and the pixel formats the saver works in on it.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "pixel_format.h"
#include "presentation.h"
#include "run_environment.h"
#include "x11_options.h"
#include "x_handles.h"

namespace rollimar::x11 {

// The window cannot be used (it does not exist, or its visual is one the
// saver cannot draw on); the program prints the message and ends with 1.
class TargetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How frames and screen pictures are laid out on the window's visual.
struct VisualFormat {
  ScreenFormat screen = ScreenFormat::Xrgb8888;
  PixelFormat frame = PixelFormat::pf16bit;  // palette indices only at 8 bits
  int depth = 0;
  int bitsPerPixel = 0;
};

struct Target {
  Window window = 0;
  Screen* screen = nullptr;   // the screen the window is on, with its root
  UniqueWindow own;           // set when the window is our own
  bool daemonWindow = false;  // the window XSCREENSAVER_WINDOW names
  // The root or the virtual root: the frame is laid over each monitor.
  bool spansScreen = false;
  Visual* visual = nullptr;
  Colormap colormap = 0;
  VisualFormat format;
  int32_t width = 0;
  int32_t height = 0;
  int32_t rootX = 0;      // the window's place on the root, for reading the
  int32_t rootY = 0;      // desktop under it
  Atom deleteWindow = 0;  // WM_DELETE_WINDOW of our own window
};

// Finds or makes the window. Our own window is made but not yet mapped, so
// that the desktop under it can still be read. Throws TargetError.
Target OpenTarget(Display* display, const Options& options, const RunEnvironment& environment);

// Shows our own window (after the desktop under it was read).
void ShowOwnWindow(Display* display, const Target& target);

// The pixel formats for a visual; throws TargetError for visuals other than
// TrueColor at 16, 24 or 32 bits and PseudoColor at 8 bits.
VisualFormat DescribeVisual(Display* display, const Visual* visual, int depth);

// The window named by XSCREENSAVER_WINDOW's value, if set and a window id;
// says so on standard error when it is set to something else.
std::optional<Window> DaemonWindowFrom(const std::optional<std::string>& value);

// The virtual root of the screen (a child of the root with __SWM_VROOT),
// else the root.
Window VirtualRoot(Display* display, int screen);

}  // namespace rollimar::x11
