// Classifying raw registry values into what the settings rules read, and the
// UTF-16 to UTF-8 conversion their texts take.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "registry_value.h"
#include "settings.h"
#include "utf16.h"

namespace rollimar {
namespace {

// The UTF-16LE bytes of a text, cut to byteCount bytes when given.
std::vector<uint8_t> Bytes(std::u16string_view text, std::size_t byteCount = SIZE_MAX) {
  // The result holds two bytes per unit and no terminator, unless the text passed in carries one
  // itself.
  std::vector<uint8_t> bytes;
  for (char16_t unit : text) {
    // UTF-16LE puts the low byte of a unit first: '4' (0x0034) becomes 34 00.
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  // The default SIZE_MAX never cuts, and a count past the end adds nothing. A smaller count can
  // split a unit: Bytes(u"45", 3) keeps 34 00 35, one whole unit and a stray byte.
  if (byteCount < bytes.size()) bytes.resize(byteCount);
  return bytes;
}

TEST(ClassifyRegistryValue, GivesTheKindAndTheTextUpToTheFirstNul) {
  using Kind = StoredRead::Kind;
  namespace type = registry_type;
  struct Case {
    const char* what;
    uint32_t type;
    std::vector<uint8_t> data;
    Kind kind;
    std::string text;
  };
  // The explicit lengths count NULs that the literal alone would lose: u16string(u"40", 3) holds
  // three units, six bytes. A single byte is no whole unit, so its text is empty while the kind
  // stays Text. With no bytes the kind is Empty, for a string, a DWORD and a binary alike.
  const Case cases[] = {
      {"string with its NUL", type::kSz, Bytes(std::u16string(u"40", 3)), Kind::Text, "40"},
      {"expandable, not expanded", type::kExpandSz, Bytes(std::u16string(u"%SystemRoot%", 13)), Kind::Text,
       "%SystemRoot%"},
      {"no NUL", type::kSz, Bytes(u"40"), Kind::Text, "40"},
      {"odd byte count", type::kSz, Bytes(u"45", 3), Kind::Text, "4"},
      {"one byte", type::kSz, {'4'}, Kind::Text, ""},
      {"embedded NUL", type::kSz,
       Bytes(std::u16string(u"4\0"
                            u"5",
                            3)),
       Kind::Text, "4"},
      {"NUL first", type::kSz,
       Bytes(std::u16string(u"\0"
                            u"5",
                            2)),
       Kind::Text, ""},
      {"Japanese", type::kSz, Bytes(std::u16string(u"\u8a2d\u5b9a", 3)), Kind::Text, "設定"},
      {"empty string", type::kSz, {}, Kind::Empty, ""},
      {"empty DWORD", type::kDword, {}, Kind::Empty, ""},
      {"empty binary", type::kBinary, {}, Kind::Empty, ""},
      {"DWORD", type::kDword, {40, 0, 0, 0}, Kind::OtherType, ""},
      {"multi-string", type::kMultiSz, Bytes(std::u16string(u"40\0", 4)), Kind::OtherType, ""},
      {"binary", type::kBinary, {1}, Kind::OtherType, ""},
      {"no type", type::kNone, Bytes(u"40"), Kind::OtherType, ""},
      {"QWORD", type::kQword, {40, 0, 0, 0, 0, 0, 0, 0}, Kind::OtherType, ""},
      {"a type number Windows does not name", 0x12345, Bytes(u"40"), Kind::OtherType, ""},
  };
  for (const Case& c : cases) {
    const StoredRead read = ClassifyRegistryValue(RegistryValue{c.type, c.data});
    EXPECT_EQ(read.kind, c.kind) << c.what;
    // The text is compared whatever the kind, so a DWORD or a multi-string must leave it empty.
    EXPECT_EQ(read.text, c.text) << c.what;
  }
  // No value at all is Missing, a different answer from Empty, which needs a value with zero
  // bytes.
  EXPECT_EQ(ClassifyRegistryValue(std::nullopt).kind, Kind::Missing);
}

TEST(Utf16ToUtf8, EncodesEveryLengthAndReplacesLoneSurrogates) {
  // U+FFFD in UTF-8.
  const std::string replacement = "\xEF\xBF\xBD";
  const std::pair<std::u16string, std::string> cases[] = {
      {u"", ""},
      {u"FPS 35", "FPS 35"},
      {u"\u00e9", "\xC3\xA9"},
      {u"\u8a2d\u5b9a", "設定"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {u"\uFFFF", "\xEF\xBF\xBF"},
      {std::u16string(1, u'\xD83D'), replacement},
      {std::u16string(1, u'\xDE00'), replacement},
      {std::u16string{u'\xDE00', u'\xD83D'}, replacement + replacement},
      {std::u16string{u'a', u'\xD83D', u'b'}, "a" + replacement + "b"},
      {std::u16string{u'\xD83D', u'\xD83D', u'\xDE00'}, replacement + "\xF0\x9F\x98\x80"},
  };
  for (const auto& [text, utf8] : cases) {
    EXPECT_EQ(Utf16ToUtf8(text), utf8) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace rollimar
