// Integer texts as the settings store and the command line spell them:
// leading blanks, then decimal with an optional sign, or hexadecimal after
// "$", "x", "X", "0x" or "0X" without a sign (a set top bit reads negative).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rollimar {

// The value, or nothing when the text is not such an integer or does not fit.
std::optional<int32_t> ParseInteger(std::string_view text);

// The same, but a decimal number beyond 32 bits, however many digits it
// has, is the nearest 32-bit value (INT32_MAX or INT32_MIN): what a command
// line's setting takes before it is limited like a stored one. Hexadecimal
// stands for 32 bits and is no integer beyond them.
std::optional<int32_t> ParseIntegerSaturated(std::string_view text);

// The value, or the default when the text does not parse.
int32_t ParseIntegerOr(std::string_view text, int32_t defaultValue);

// The value; throws SaverError(NotAnIntegerText(text)) when it does not parse.
int32_t StrToInt(std::string_view text);

// A window handle's number as the screen-saver host writes it: an unsigned
// 32-bit decimal (so handles of 2^31 and above are numbers too), or any text
// StrToInt takes, as its 32 bits. Throws like StrToInt otherwise.
uint32_t StrToWindowNumber(std::string_view text);

// A count as the environment's switches give one: plain decimal digits
// only, from 1 to 4294967295. Anything else, 0 included, is 0 (no count).
uint32_t ParseCount(std::string_view text);

}  // namespace rollimar
