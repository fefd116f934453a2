// The screen-saver switch of the command line. The character is taken as a
// UTF-8 code point so that a multibyte first character is skipped whole.
#include "mode_switch.h"

namespace rollimar {

namespace {

constexpr bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

// Length of the code point that starts at text[0], as its lead byte gives
// it, cut short where the continuation bytes run out; a byte that cannot
// lead counts as a character of its own, so malformed text still advances.
std::size_t CodePointLength(std::string_view text) {
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  const std::size_t expected = lead >= 0xF0u ? 4 : lead >= 0xE0u ? 3 : lead >= 0xC0u ? 2 : 1;
  std::size_t length = 1;
  while (length < expected && length < text.size() && IsContinuationByte(text[length])) ++length;
  return length;
}

}  // namespace

std::string ModeSwitch(std::string_view firstArgument) {
  if (firstArgument.empty()) return {};
  firstArgument.remove_prefix(CodePointLength(firstArgument));
  if (firstArgument.empty()) return {};
  std::string second(firstArgument.substr(0, CodePointLength(firstArgument)));
  if (second.size() == 1 && second[0] >= 'a' && second[0] <= 'z') second[0] = static_cast<char>(second[0] - 'a' + 'A');
  return second;
}

SaverMode DecideMode(std::string_view firstArgument) {
  const std::string modeSwitch = ModeSwitch(firstArgument);
  if (modeSwitch == "A") return SaverMode::Refuse;
  if (modeSwitch == "P") return SaverMode::Preview;
  if (modeSwitch == "S") return SaverMode::Saver;
  return SaverMode::Options;
}

}  // namespace rollimar
