// Fuzz target: the integer text rules over arbitrary bytes. ParseInteger must
// agree with the slow reference reading, ParseIntegerOr must fall back to its
// default exactly when that gives nothing, and StrToInt must throw SaverError
// with the conversion message exactly then.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "reference_integer.h"
#include "saver_error.h"
#include "texts.h"
#include "value_parse.h"

namespace rollimar {
namespace {

std::string Shown(const std::optional<int32_t>& value) { return value ? std::to_string(*value) : std::string("none"); }

void CheckText(std::string_view text) {
  const std::optional<int32_t> expected = fuzz::ReferenceParseInteger(text);
  const std::optional<int32_t> parsed = ParseInteger(text);
  FUZZ_CHECK(parsed == expected, "ParseInteger gave %s, the reference %s (text of %zu bytes)", Shown(parsed).c_str(),
             Shown(expected).c_str(), text.size());

  // Two defaults that no single answer can match both of.
  for (const int32_t fallback : {INT32_MIN, 35}) {
    const int32_t value = ParseIntegerOr(text, fallback);
    FUZZ_CHECK(value == expected.value_or(fallback), "ParseIntegerOr(%d) gave %d, expected %s", fallback, value,
               Shown(expected).c_str());
  }

  bool threw = false;
  try {
    const int32_t value = StrToInt(text);
    FUZZ_CHECK(expected && value == *expected, "StrToInt gave %d, expected %s", value, Shown(expected).c_str());
  } catch (const SaverError& error) {
    threw = true;
    // what() ends at the first NUL, as the message box would show it.
    const std::string message = texts::NotAnIntegerText(text);
    FUZZ_CHECK(std::string_view(error.what()) == message.c_str(), "StrToInt's message is wrong: %s", error.what());
  }
  FUZZ_CHECK(threw == !expected, "StrToInt %s but the reference gave %s", threw ? "threw" : "did not throw",
             Shown(expected).c_str());
}

}  // namespace
}  // namespace rollimar

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  rollimar::CheckText(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
