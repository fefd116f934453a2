// The screen-saver front ends' shared options and their words.
#include "saver_options.h"

#include <cstddef>
#include <optional>

#include "saver_error.h"
#include "settings.h"
#include "value_parse.h"

namespace rollimar {

// `argument` is quoted as it stands, while `name` gets its "--" here and so must come without it.
// The switch has no default; the return after it answers a fault value outside the listed cases.
std::string DescribeSaverUsage(const UsageProblem& problem) {
  const std::string argument(problem.argument);
  const std::string name(problem.name);
  switch (problem.fault) {
    case UsageFault::NotAnOption: return "unexpected argument '" + argument + "'";
    case UsageFault::Unknown: return "unknown option '" + argument + "' (see --help)";
    case UsageFault::NeedsValue: return "option '" + argument + "' needs a value";
    case UsageFault::TakesNoValue: return "option '--" + name + "' takes no value";
    case UsageFault::NotANumber: return "option '--" + name + "': '" + std::string(problem.value) + "' is not a number";
  }
  return "unknown option '" + argument + "'";
}

// A SaverError from the number parser is turned into a UsageError that names the option and quotes
// the text; other exceptions pass through unchanged.
uint32_t SeedOption(const std::string& value) {
  try {
    return StrToWindowNumber(value);
  } catch (const SaverError&) {
    throw UsageError("option '--seed': '" + value + "' is not a number");
  }
}

// Text that is no integer and a count below 1 get separate messages: "0" parses and is then
// refused by the range check.
int32_t FramesOption(const std::string& value) {
  const std::optional<int32_t> frames = ParseInteger(value);
  if (!frames) throw UsageError("option '--frames': '" + value + "' is not a number");
  if (*frames < 1) throw UsageError("option '--frames': the count must be at least 1");
  return *frames;
}

std::string SettingsHelpLines(std::string_view stretchedOver, std::string_view driftsOn) {
  // Ranges, steps and defaults are read from the stored-value table, so the help follows a change
  // made there.
  const StoredValue& fps = kStoredValues[kFPS];
  const StoredValue& width = kStoredValues[kWidth];
  std::string text;
  text += "  --max-fps N       frame-rate cap, " + std::to_string(fps.lowest) + " to " + std::to_string(fps.highest) +
          " in steps of " + std::to_string(fps.step) + " (default " + std::to_string(fps.defaultValue) + ")\n";
  text += "  --width W         frame width, " + std::to_string(width.lowest) + " to " + std::to_string(width.highest) +
          " in steps of " + std::to_string(width.step) + " (default " + std::to_string(width.defaultValue) +
          "); the height is 3/4 of it\n";
  // Ends an option's line, marking it when the stored default agrees with `when`, the state the
  // option selects. With a nonzero kFullScreen default, --full-screen gets " (the default)" and
  // --windowed, asking with false, just the newline.
  const auto byDefault = [](std::size_t index, bool when) {
    return (kStoredValues[index].defaultValue != 0) == when ? " (the default)\n" : "\n";
  };
  text += "  --full-screen     stretch the frame over " + std::string(stretchedOver) + byDefault(kFullScreen, true);
  text += "  --windowed        show the frame at its own size, drifting over black" + std::string(driftsOn) +
          byDefault(kFullScreen, false);
  text += std::string("  --resample        build the texture by averaging") + byDefault(kResample, true);
  text += std::string("  --no-resample     build the texture by picking single pixels") + byDefault(kResample, false);
  text += std::string("  --fps             show the frame-rate figure") + byDefault(kShowFPS, true);
  return text;
}

}  // namespace rollimar
