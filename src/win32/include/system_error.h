// The error of a failed system call as the user reads it: the system's own
// message text for its code, carried by a SaverError.
#pragma once

#include <string>

#include "handles.h"
#include "saver_error.h"

namespace rollimar {

// The system's message text for an error code, UTF-8, without a trailing
// full stop or line break.
std::string SystemErrorText(DWORD code);

// A failed system call: the system's message for its error code, as the user
// sees it in the error box, and the code.
class SystemCallError : public SaverError {
 public:
  explicit SystemCallError(DWORD code);

  DWORD code() const noexcept { return code_; }

 private:
  DWORD code_;
};

// Throws SystemCallError with the code of GetLastError().
[[noreturn]] void ThrowLastError();

}  // namespace rollimar
