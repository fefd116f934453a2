// The integer text rules shared by the settings store and the preview handle:
// blanks, signs, the hexadecimal prefixes and the edges of the 32-bit range.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "saver_error.h"
#include "value_parse.h"

namespace rollimar {
namespace {

// An empty value means the text must be refused. The text is a std::string so that a case can
// carry an embedded zero byte, which a plain literal would cut off.
struct ParseCase {
  std::string text;
  std::optional<int32_t> value;
};

TEST(ParseInteger, FollowsTheTextRules) {
  // Decimal text must fit the signed range, while hexadecimal may use all 32 bits and is then read
  // as signed, so "$FFFFFFFF" is -1. Leading zeros do not count towards the width. Blanks may only
  // lead, and a sign cannot stand before a hexadecimal prefix.
  const ParseCase cases[] = {
      {"0", 0},
      {"40", 40},
      {"0040", 40},
      {"+40", 40},
      {"-3", -3},
      {"-0", 0},
      {"   40", 40},
      {" -7", -7},
      {"40 ", std::nullopt},
      {"\t40", std::nullopt},
      {"4 0", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483648", INT32_MIN},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"$28", 40},
      {"x28", 40},
      {"X28", 40},
      {"0x28", 40},
      {"0X28", 40},
      {" $ff", 255},
      {"$aBcD", 0xABCD},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"0X7fffffff", 2147483647},
      {"$000000001", 1},
      {"$100000000", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"x", std::nullopt},
      {"-$28", std::nullopt},
      {"+0x28", std::nullopt},
      {"$28 ", std::nullopt},
      {"$g", std::nullopt},
      {"0x0x1", std::nullopt},
      {std::string("40\0", 3), std::nullopt},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParseInteger(c.text), c.value) << '"' << c.text << '"';
  }
}

// Where the text rules read an integer, the saturated reading is the same;
// decimal digits beyond 32 bits, however many, are the nearest end of the
// range; everything else is still no integer.
TEST(ParseIntegerSaturated, LimitsLongDecimalsOnly) {
  const ParseCase cases[] = {
      {"40", 40},
      {" $28", 40},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"4294967296", 2147483647},
      {"+99999999999999999999999999999999999999", 2147483647},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"  -99999999999999999999", INT32_MIN},
      {"$100000000", std::nullopt},
      {"99999999999x", std::nullopt},
      {"99999999999 ", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParseIntegerSaturated(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(ParseInteger, DefaultOnlyWhenTheTextDoesNotParse) {
  EXPECT_EQ(ParseIntegerOr("abc", 35), 35);
  EXPECT_EQ(ParseIntegerOr("", 35), 35);
  // A valid zero must not be mistaken for a failed parse.
  EXPECT_EQ(ParseIntegerOr("0", 35), 0);
}

TEST(StrToInt, ThrowsTheConversionMessageWithTheText) {
  EXPECT_EQ(StrToInt("1234"), 1234);
  EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
  const std::string bad[] = {"", "abc", "12 "};
  for (const std::string& text : bad) {
    try {
      StrToInt(text);
      // Reached only when nothing was thrown. An exception of another type passes the handler by
      // and fails the test too.
      ADD_FAILURE() << "no error for \"" << text << '"';
    } catch (const SaverError& error) {
      // The message quotes the whole input, trailing blank included. The expected wording is
      // Japanese, so this relies on Japanese being the current language.
      EXPECT_EQ(std::string(error.what()), "'" + text + "' は整数ではありません");
    }
  }
}

// The host writes handles as unsigned decimals; everything StrToInt takes
// still counts, as its 32 bits.
TEST(StrToWindowNumber, TakesUnsignedDecimalsAndEverythingStrToIntTakes) {
  // Unsigned decimals reach up to 4294967295, beyond what StrToInt accepts, and negative numbers
  // become their two's complement bits, so "-1" and "4294967295" give the same number.
  const std::pair<std::string, uint32_t> good[] = {
      {"0", 0u},
      {"1234", 1234u},
      {"2147483647", 0x7FFFFFFFu},
      {"2147483648", 0x80000000u},
      {" 4294967295", 0xFFFFFFFFu},
      {"-1", 0xFFFFFFFFu},
      {"$10", 16u},
      {"00004294967295", 0xFFFFFFFFu},
  };
  for (const auto& [text, number] : good) EXPECT_EQ(StrToWindowNumber(text), number) << '"' << text << '"';
  // "4294967296" is one past 32 bits. A sign limits the text to the signed range, which is why
  // "+4294967295" fails although the same digits without it pass.
  const std::string bad[] = {"", "abc", "4294967296", "99999999999999999999", "12 ", "+4294967295", "-2147483649"};
  for (const std::string& text : bad) {
    try {
      StrToWindowNumber(text);
      ADD_FAILURE() << "no error for \"" << text << '"';
    } catch (const SaverError& error) {
      EXPECT_EQ(std::string(error.what()), "'" + text + "' は整数ではありません");
    }
  }
}

// The environment's counts: the still-after switch and a failing present's
// number.
TEST(ParseCount, TakesPlainDecimalCountsFromOne) {
  const struct {
    const char* text;
    uint32_t count;
  } cases[] = {{"", 0},
               {"0", 0},
               {"1", 1},
               {"25", 25},
               {"-2", 0},
               {"25 ", 0},
               {"12x", 0},
               {"4294967295", 4294967295u},
               {"99999999999", 0},
               {"+3", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseCount(c.text), c.count) << c.text;
}

}  // namespace
}  // namespace rollimar
