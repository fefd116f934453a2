// Reading the saver's run environment, once, at the program's entry.
#include "run_environment.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "value_parse.h"

namespace rollimar {

namespace {

// Turns environment variables into a RunEnvironment through a lookup function that returns null
// for an unset name, so the same parsing works on any source of values. ReadRunEnvironment
// supplies std::getenv. A failure value is either exactly "create" or "present:" followed by a
// count; any other text injects nothing.
InjectedFailure InjectedFailureFrom(const char* value) {
  if (value == nullptr) return {};
  const std::string_view text(value);
  if (text == "create") return InjectedFailure{true, 0};
  constexpr std::string_view kPresent = "present:";
  if (!text.starts_with(kPresent)) return {};
  return InjectedFailure{false, ParseCount(text.substr(kPresent.size()))};
}

}  // namespace

RunEnvironment RunEnvironmentFrom(const std::function<const char*(const char*)>& lookup) {
  RunEnvironment environment;
  environment.road = RoadChoiceFrom(lookup("ROLLIMAR_PRESENTER"), "gdi", "direct3d");
  environment.failure = InjectedFailureFrom(lookup("ROLLIMAR_PRESENTER_FAILURE"));
  const char* still = lookup("ROLLIMAR_STILL_AFTER");
  // Unset means 0, and ParseCount is never handed a null pointer.
  environment.stillAfter = still == nullptr ? 0 : ParseCount(still);
  const char* portable = lookup("ROLLIMAR_DISABLE_AVX2");
  // Only the exact text "1" counts; "true" or "01" leaves this false.
  environment.portablePixels = portable != nullptr && std::strcmp(portable, "1") == 0;
  return environment;
}

RunEnvironment ReadRunEnvironment() {
  return RunEnvironmentFrom([](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace rollimar
