// X protocol errors: a handler for the whole run that keeps the errors of a
// window vanishing under us quiet (its DestroyNotify ends the run), and a
// trap that collects the errors of a span of requests, so that set-up steps
// the server may refuse (shared memory, reading the root) can fall back.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace rollimar::x11 {

// Installs the run's error handler once, before the first request.
void InstallErrorHandler();

// Xlib calls its handler without any context, so the one trap that is open
// keeps the first error code in a variable of this file while it lives.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits for the server's answers to every request so far; true when one
  // of the requests since the trap opened failed.
  bool Failed();

 private:
  Display* display_;
};

// The server's text for an error code, e.g. "BadWindow (invalid Window parameter)".
std::string ErrorText(Display* display, int code);

}  // namespace rollimar::x11
