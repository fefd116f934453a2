// The headless renderer's one error type: a message for stderr and the exit
// code it ends with (1 for a picture or output problem, 2 for a usage error).
#pragma once

#include <stdexcept>
#include <string>

namespace rollimar {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

class ToolError : public std::runtime_error {
 public:
  ToolError(int exitCode, const std::string& message) : std::runtime_error(message), exitCode_(exitCode) {}
  int ExitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

}  // namespace rollimar
