// The system's message text for an error code (FormatMessageW), and the
// exception that carries it.
#include "system_error.h"

#include <cwchar>

#include "unicode.h"

namespace rollimar {

std::string SystemErrorText(DWORD code) {
  std::wstring text(512, L'\0');
  const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text.data(), static_cast<DWORD>(text.size()), nullptr);
  text.resize(length);
  // The error box appends its own full stop.
  while (!text.empty() &&
         (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.')) {
    text.pop_back();
  }
  if (text.empty()) {
    wchar_t number[16];
    std::swprintf(number, 16, L"0x%08lX", static_cast<unsigned long>(code));
    text = number;
  }
  return ToUtf8(text);
}

SystemCallError::SystemCallError(DWORD code) : SaverError(SystemErrorText(code)), code_(code) {}

void ThrowLastError() { throw SystemCallError(::GetLastError()); }

}  // namespace rollimar
