// UTF-8 <-> UTF-16 conversion for the Windows shell: the program keeps its
// texts in UTF-8 and hands them to the wide ("W") API functions.
#pragma once

#include <string>
#include <string_view>

namespace rollimar {

// Invalid sequences become U+FFFD; neither function throws on bad input.
std::wstring ToWide(std::string_view utf8);
std::string ToUtf8(std::wstring_view utf16);

}  // namespace rollimar
