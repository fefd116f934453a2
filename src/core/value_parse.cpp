// Integer texts: leading spaces, then signed decimal or unsigned hexadecimal
// after one of the prefixes "$", "x", "X", "0x", "0X". Anything else, or a
// value that does not fit, is no integer at all.
#include "value_parse.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "saver_error.h"
#include "texts.h"

namespace rollimar {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The hexadecimal digits form the 32 bits of the value; a set top bit makes
// it negative, so "$FFFFFFFF" is -1.
std::optional<int32_t> ParseHex(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint32_t value = 0;
  for (char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0 || value > 0x0FFFFFFFu) return std::nullopt;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return static_cast<int32_t>(value);
}

// The magnitude is gathered in 64 bits and checked against the range of the
// sign, so -2147483648 fits and 2147483648 does not.
// With `saturate`, a magnitude beyond the range is the range's end; the
// digits are still all read, so a letter after them is no number.
std::optional<int32_t> ParseDecimal(std::string_view digits, bool negative, bool saturate) {
  if (digits.empty()) return std::nullopt;
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t magnitude = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = std::min(magnitude * 10 + (c - '0'), limit + 1);
    if (magnitude > limit && !saturate) return std::nullopt;
  }
  magnitude = std::min(magnitude, limit);
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

std::optional<int32_t> ParseAny(std::string_view text, bool saturate) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);

  if (text.front() == '$' || text.front() == 'x' || text.front() == 'X') return ParseHex(text.substr(1));
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return ParseHex(text.substr(2));
  if (text.front() == '+' || text.front() == '-') {
    return ParseDecimal(text.substr(1), text.front() == '-', saturate);
  }
  return ParseDecimal(text, false, saturate);
}

}  // namespace

std::optional<int32_t> ParseInteger(std::string_view text) { return ParseAny(text, false); }

std::optional<int32_t> ParseIntegerSaturated(std::string_view text) { return ParseAny(text, true); }

int32_t ParseIntegerOr(std::string_view text, int32_t defaultValue) {
  return ParseInteger(text).value_or(defaultValue);
}

int32_t StrToInt(std::string_view text) {
  const std::optional<int32_t> value = ParseInteger(text);
  if (!value) throw SaverError(texts::NotAnIntegerText(text));
  return *value;
}

uint32_t StrToWindowNumber(std::string_view text) {
  if (const std::optional<int32_t> value = ParseInteger(text)) return static_cast<uint32_t>(*value);
  // Above the signed range only plain decimal digits, after the same blanks.
  const std::size_t start = text.find_first_not_of(' ');
  const std::string_view digits = start == std::string_view::npos ? std::string_view() : text.substr(start);
  if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
    uint64_t value = 0;
    for (char c : digits) {
      value = value * 10 + static_cast<uint64_t>(c - '0');
      if (value > UINT32_MAX) break;
    }
    if (value <= UINT32_MAX) return static_cast<uint32_t>(value);
  }
  throw SaverError(texts::NotAnIntegerText(text));
}

uint32_t ParseCount(std::string_view text) {
  uint32_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return count;
}

}  // namespace rollimar
