// Fuzz target: the command line. The bytes before the first NUL are the first
// argument, the rest the second; either may be malformed UTF-8. The switch and
// the mode must follow the rule (second character, ASCII upper-cased, looked
// up in the switch table), and the preview handle conversion must be
// StrToInt of the second argument.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "mode_switch.h"
#include "reference_integer.h"
#include "saver_error.h"
#include "texts.h"
#include "value_parse.h"

namespace rollimar {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

// How the switch cuts text into characters: a lead byte announces its length
// by its leading one bits (a stray continuation byte or an ASCII byte stands
// alone, five or more ones count as four), and the character ends early where
// the continuation bytes stop.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> characters;
  std::size_t at = 0;
  while (at < text.size()) {
    const int ones = std::countl_one(static_cast<unsigned char>(text[at]));
    const std::size_t announced = ones < 2 ? 1 : ones > 4 ? 4 : static_cast<std::size_t>(ones);
    std::size_t length = 1;
    while (length < announced && at + length < text.size() &&
           IsContinuation(static_cast<unsigned char>(text[at + length]))) {
      ++length;
    }
    characters.push_back(text.substr(at, length));
    at += length;
  }
  return characters;
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF):
// the code points' byte ranges, or nothing when the text is not valid.
std::optional<std::vector<std::string_view>> StrictCodePoints(std::string_view text) {
  std::vector<std::string_view> points;
  std::size_t at = 0;
  while (at < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    struct Form {
      std::size_t length;
      unsigned char leadBits;
      uint32_t lowest;
    };
    Form form;
    if (lead < 0x80) {
      form = {1, 0x7F, 0};
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      form = {2, 0x1F, 0x80};
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      form = {3, 0x0F, 0x800};
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      form = {4, 0x07, 0x10000};
    } else {
      return std::nullopt;
    }
    const std::size_t length = form.length;
    uint32_t value = lead & form.leadBits;
    if (at + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char byte = static_cast<unsigned char>(text[at + k]);
      if (!IsContinuation(byte)) return std::nullopt;
      value = (value << 6) | (byte & 0x3Fu);
    }
    if (value < form.lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    points.push_back(text.substr(at, length));
    at += length;
  }
  return points;
}

std::string UpperAscii(std::string_view character) {
  std::string upper(character);
  if (upper.size() == 1 && upper[0] >= 'a' && upper[0] <= 'z') upper[0] = static_cast<char>(upper[0] - 32);
  return upper;
}

SaverMode ReferenceMode(std::string_view modeSwitch) {
  if (modeSwitch == "A") return SaverMode::Refuse;
  if (modeSwitch == "P") return SaverMode::Preview;
  if (modeSwitch == "S") return SaverMode::Saver;
  return SaverMode::Options;
}

void CheckFirstArgument(std::string_view argument) {
  const std::vector<std::string_view> characters = Characters(argument);
  const std::string expected = characters.size() < 2 ? std::string() : UpperAscii(characters[1]);
  const std::string modeSwitch = ModeSwitch(argument);
  FUZZ_CHECK(modeSwitch == expected, "ModeSwitch gave %zu bytes, expected %zu", modeSwitch.size(), expected.size());

  if (const auto points = StrictCodePoints(argument)) {
    const std::string strict = points->size() < 2 ? std::string() : UpperAscii((*points)[1]);
    FUZZ_CHECK(modeSwitch == strict, "ModeSwitch of valid UTF-8 is not its second code point");
  }

  // An ASCII first character: the switch letter is byte 1, whatever follows.
  if (argument.size() >= 2 && static_cast<unsigned char>(argument[0]) < 0x80 &&
      static_cast<unsigned char>(argument[1]) < 0x80) {
    FUZZ_CHECK(modeSwitch == UpperAscii(argument.substr(1, 1)), "ModeSwitch is not the second byte");
  }

  const SaverMode mode = DecideMode(argument);
  FUZZ_CHECK(mode == ReferenceMode(expected), "DecideMode gave %d for switch of %zu bytes", static_cast<int>(mode),
             expected.size());
}

void CheckPreviewHandle(std::string_view argument) {
  const std::optional<int32_t> expected = fuzz::ReferenceParseInteger(argument);
  try {
    const int32_t handle = StrToInt(argument);
    FUZZ_CHECK(expected && handle == *expected, "the preview handle %d does not match the reference", handle);
  } catch (const SaverError& error) {
    FUZZ_CHECK(!expected, "StrToInt threw on a text the reference reads as %d", *expected);
    // what() ends at the first NUL, as the message box would show it.
    const std::string message = texts::NotAnIntegerText(argument);
    FUZZ_CHECK(std::string_view(error.what()) == message.c_str(), "wrong message: %s", error.what());
  }
}

}  // namespace
}  // namespace rollimar

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  rollimar::CheckFirstArgument(input.substr(0, split));
  rollimar::CheckPreviewHandle(split == std::string_view::npos ? std::string_view() : input.substr(split + 1));
  return 0;
}
