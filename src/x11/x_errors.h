// X protocol errors: a handler for the whole run that keeps the errors of a
// window vanishing under us quiet (its DestroyNotify ends the run), and a
// trap that collects the errors of a span of requests, so that set-up steps
// the server may refuse (shared memory, reading the root) can fall back.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace rollimar::x11 {

// Installs the run's error handlers once, before the first request: the
// protocol errors', and the connection's, which ends the program with 1
// and "the X server went away" (with 0, silently, after a stop signal).
void InstallErrorHandler();

// Xlib calls its handler without any context, so the innermost open trap
// keeps the first error code in a variable of this file while it lives.
// Traps nest: what an inner trap caught is its own, not the outer one's.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits for the server's answers to every request so far; true when one
  // of the requests since the trap opened failed.
  bool Failed();
  // The same wait; the first error's code, 0 when none failed.
  int FirstError();

 private:
  Display* display_;
  int outerError_ = 0;
};

// Whether the window still exists (asked under a trap of its own).
bool WindowExists(Display* display, Window window);

// The server's text for an error code, e.g. "BadWindow (invalid Window parameter)".
std::string ErrorText(Display* display, int code);

}  // namespace rollimar::x11
