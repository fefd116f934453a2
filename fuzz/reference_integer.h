// A slow second reading of integer texts, written from the rules alone and
// sharing no code with the core's parser: the fuzzers compare the two.
// Rules: leading spaces are skipped; then either decimal digits with an
// optional sign, inside the signed 32-bit range, or hexadecimal digits after
// "$", "x", "X", "0x" or "0X" without a sign, fitting 32 bits, the top bit
// making the value negative. Anything else is no integer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rollimar::fuzz {

inline bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

inline bool IsHexDigit(char c) { return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Digits with their leading zeros dropped ("0" stays "0"), so the count of
// what is left says whether the number can fit.
inline std::string_view SignificantDigits(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

inline std::optional<int32_t> ReferenceHex(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (!IsHexDigit(c)) return std::nullopt;
  }
  digits = SignificantDigits(digits);
  if (digits.size() > 8) return std::nullopt;
  const uint32_t value = static_cast<uint32_t>(std::stoul(std::string(digits), nullptr, 16));
  return static_cast<int32_t>(value);  // two's complement: the top bit reads negative
}

inline std::optional<int32_t> ReferenceDecimal(std::string_view digits, bool negative) {
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (!IsDecimalDigit(c)) return std::nullopt;
  }
  digits = SignificantDigits(digits);
  if (digits.size() > 10) return std::nullopt;
  const long long magnitude = std::stoll(std::string(digits));
  const long long value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

inline std::optional<int32_t> ReferenceParseInteger(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  const std::string_view rest = text.substr(at);
  if (rest.empty()) return std::nullopt;
  for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (rest.substr(0, prefix.size()) == prefix) return ReferenceHex(rest.substr(prefix.size()));
  }
  if (rest.front() == '-') return ReferenceDecimal(rest.substr(1), true);
  if (rest.front() == '+') return ReferenceDecimal(rest.substr(1), false);
  return ReferenceDecimal(rest, false);
}

}  // namespace rollimar::fuzz
