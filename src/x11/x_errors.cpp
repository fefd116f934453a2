// The run's X error handler and the error trap. Errors that name a window,
// drawable or picture which no longer exists are expected while a foreign
// window goes away; any other error outside a trap is reported on standard
// error and the run goes on.
#include "x_errors.h"

#include <unistd.h>

#include <cstdio>

#include "stop_signal.h"

namespace rollimar::x11 {

namespace {

// 0 while no trap is open or nothing failed; the first error code of the
// innermost open trap otherwise. Xlib's error callback has no user data, so
// this is where a trap's result has to live.
int trappedError = 0;
int openTraps = 0;

int OnError(Display* display, XErrorEvent* event) {
  if (openTraps > 0) {
    if (trappedError == 0) trappedError = event->error_code;
    return 0;
  }
  if (event->error_code == BadWindow || event->error_code == BadDrawable) return 0;
  // A window's RENDER pictures go with the window.
  const std::string text = ErrorText(display, event->error_code);
  if (text.starts_with("RenderBadPicture")) return 0;
  std::fprintf(stderr, "rollimar: X error: %s (request %d)\n", text.c_str(), event->request_code);
  return 0;
}

// Xlib ends the process when this returns; it never does.
int OnConnectionLost(Display*) {
  if (StopRequested()) EndNow(0);
  static constexpr char kText[] = "rollimar: the X server went away\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kText, sizeof kText - 1);
  EndNow(1);
}

}  // namespace

void InstallErrorHandler() {
  XSetErrorHandler(OnError);
  XSetIOErrorHandler(OnConnectionLost);
}

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
  XSync(display_, False);
  outerError_ = trappedError;
  trappedError = 0;
  ++openTraps;
}

ErrorTrap::~ErrorTrap() {
  XSync(display_, False);
  --openTraps;
  trappedError = outerError_;
}

bool ErrorTrap::Failed() { return FirstError() != 0; }

int ErrorTrap::FirstError() {
  XSync(display_, False);
  return trappedError;
}

bool WindowExists(Display* display, Window window) {
  ErrorTrap trap(display);
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 && !trap.Failed();
}

std::string ErrorText(Display* display, int code) {
  char text[160] = {};
  XGetErrorText(display, code, text, sizeof text);
  return text;
}

}  // namespace rollimar::x11
