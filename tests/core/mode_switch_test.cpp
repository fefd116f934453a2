// The screen-saver switch: the second character of the first argument picks
// the mode; the first character and everything after the second are ignored.
#include <gtest/gtest.h>

#include <string>

#include "mode_switch.h"

namespace rollimar {
namespace {

struct SwitchCase {
  std::string argument;
  std::string modeSwitch;
  SaverMode mode;
};

TEST(ModeSwitch, SecondCharacterPicksTheMode) {
  const SwitchCase cases[] = {
      {"", "", SaverMode::Options},
      {"S", "", SaverMode::Options},
      {"/s", "S", SaverMode::Saver},
      {"-s", "S", SaverMode::Saver},
      {"/S", "S", SaverMode::Saver},
      {"xs", "S", SaverMode::Saver},
      {"ss", "S", SaverMode::Saver},
      {"/p", "P", SaverMode::Preview},
      {"/P", "P", SaverMode::Preview},
      {"/a", "A", SaverMode::Refuse},
      {"/c", "C", SaverMode::Options},
      {"/c:1234", "C", SaverMode::Options},
      {"/saver", "S", SaverMode::Saver},
      {"/x", "X", SaverMode::Options},
      {"/1", "1", SaverMode::Options},
      {"//", "/", SaverMode::Options},
      // A multibyte first character is skipped whole.
      {"\xEF\xBC\x8Fs", "S", SaverMode::Saver},  // U+FF0F FULLWIDTH SOLIDUS
      {"\xC3\xA9p", "P", SaverMode::Preview},    // U+00E9
      {"\xEF\xBC\x8F", "", SaverMode::Options},
      // A multibyte second character is kept whole and is no known switch.
      {"/\xEF\xBD\x93", "\xEF\xBD\x93", SaverMode::Options},  // U+FF53 FULLWIDTH s
      {"/\xC3\xA9x", "\xC3\xA9", SaverMode::Options},
  };
  for (const SwitchCase& c : cases) {
    EXPECT_EQ(ModeSwitch(c.argument), c.modeSwitch) << '"' << c.argument << '"';
    EXPECT_EQ(DecideMode(c.argument), c.mode) << '"' << c.argument << '"';
  }
}

TEST(ModeSwitch, MalformedTextStillAdvancesByteWise) {
  // A stray continuation byte is a character of its own, and a lead byte
  // without its continuation bytes is one too.
  EXPECT_EQ(ModeSwitch("\x80s"), "S");
  EXPECT_EQ(ModeSwitch("/\x80"), "\x80");
  EXPECT_EQ(ModeSwitch("\xC3"), "");
  EXPECT_EQ(ModeSwitch("\xE3s"), "S");
}

}  // namespace
}  // namespace rollimar
