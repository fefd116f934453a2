// The screen-saver switch: the second character of the first argument,
// upper-cased, picks what the program starts.
#pragma once

#include <string>
#include <string_view>

namespace rollimar {

enum class SaverMode {
  Options,  // no switch, "C", or any other character
  Refuse,   // "A": the password request is declined
  Preview,  // "P": inside the host's preview window (handle in the second argument)
  Saver,    // "S"
};

// The second character (UTF-8 code point) of the first argument, ASCII letters
// upper-cased; empty when the argument has fewer than two characters.
std::string ModeSwitch(std::string_view firstArgument);

SaverMode DecideMode(std::string_view firstArgument);

}  // namespace rollimar
