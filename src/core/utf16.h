// UTF-16 to UTF-8, for the texts the system hands over in UTF-16 (registry
// data, window texts, the command line); the program keeps its texts in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace rollimar {

// A lone surrogate becomes U+FFFD, as the system's own conversion makes it;
// the function never fails.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace rollimar
