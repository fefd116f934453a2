// UTF-8 to UTF-16 through MultiByteToWideChar; UTF-16 to UTF-8 by the core's
// conversion, the one that registry texts take too.
#include "unicode.h"

#include "handles.h"
#include "utf16.h"

#include <climits>
#include <stdexcept>

namespace rollimar {

namespace {

// The API counts in int.
int CheckedLength(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long to convert");
  return static_cast<int>(size);
}

}  // namespace

std::wstring ToWide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int inLength = CheckedLength(utf8.size());
  const int outLength = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLength, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(outLength), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLength, wide.data(), outLength);
  return wide;
}

std::string ToUtf8(std::wstring_view utf16) {
  // wchar_t is a UTF-16 code unit on Windows.
  return Utf16ToUtf8(std::u16string(utf16.begin(), utf16.end()));
}

}  // namespace rollimar
