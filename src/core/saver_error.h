// The error of the core and of the Windows program: an exception carrying the
// user-visible message (UTF-8, in the program's own words), which the Windows
// shell catches at its boundaries and shows in its error boxes. The X11 front
// end and the headless renderer add errors of their own for what only they
// meet (the display and window, the command line, picture files).
#pragma once

#include <stdexcept>
#include <string>

namespace rollimar {

class SaverError : public std::runtime_error {
 public:
  explicit SaverError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace rollimar
