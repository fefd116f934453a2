// The program's one error type: an exception carrying the user-visible message
// (UTF-8, in the program's own words). The shells catch it at their boundaries
// and show it in their error boxes.
#pragma once

#include <stdexcept>
#include <string>

namespace rollimar {

class SaverError : public std::runtime_error {
 public:
  explicit SaverError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace rollimar
