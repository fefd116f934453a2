// Parsing the command line. The settings' options and the option words
// follow the core's one grammar (command_line.h); numbers of the program's
// own options are read by the core's integer rule too.
#include "wayland_options.h"

#include <string_view>
#include <utility>

#include "saver_error.h"
#include "setting_options.h"
#include "value_parse.h"

namespace rollimar::wayland {

namespace {

// A seed is any 32-bit value: unsigned decimal up to 4294967295 as well as
// every integer text the settings take, as its 32 bits.
uint32_t TakeSeed(const std::string& value) {
  try {
    return StrToWindowNumber(value);
  } catch (const SaverError&) {
    throw UsageError("option '--seed': '" + value + "' is not a number");
  }
}

// The faults of the one grammar, in rollimar's words.
std::string Describe(const UsageProblem& problem) {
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

constexpr OwnOption kOwnOptions[] = {
    {"seed", true}, {"frames", true}, {"verbose", false}, {"version", false}, {"help", false}, {"h", false},
};

void TakeOwn(std::string_view name, std::string_view text, Options& options) {
  const std::string value(text);
  if (name == "seed") {
    options.seed = TakeSeed(value);
  } else if (name == "frames") {
    const std::optional<int32_t> frames = ParseInteger(value);
    if (!frames) throw UsageError("option '--frames': '" + value + "' is not a number");
    if (*frames < 1) throw UsageError("option '--frames': the count must be at least 1");
    options.frames = *frames;
  } else if (name == "verbose") {
    options.verbose = true;
  } else if (name == "version") {
    options.version = true;
  } else if (name == "help" || name == "h") {
    options.help = true;
  }
}

std::string SettingsHelp() {
  const StoredValue& fps = kStoredValues[kFPS];
  const StoredValue& width = kStoredValues[kWidth];
  std::string text;
  text += "  --max-fps N       frame-rate cap, " + std::to_string(fps.lowest) + " to " + std::to_string(fps.highest) +
          " in steps of " + std::to_string(fps.step) + " (default " + std::to_string(fps.defaultValue) + ")\n";
  text += "  --width W         frame width, " + std::to_string(width.lowest) + " to " + std::to_string(width.highest) +
          " in steps of " + std::to_string(width.step) + " (default " + std::to_string(width.defaultValue) +
          "); the height is 3/4 of it\n";
  const auto byDefault = [](std::size_t index, bool when) {
    return (kStoredValues[index].defaultValue != 0) == when ? " (the default)\n" : "\n";
  };
  text += std::string("  --full-screen     stretch the frame over every output") + byDefault(kFullScreen, true);
  text += std::string("  --windowed        show the frame at its own size, drifting over black on the first output") +
          byDefault(kFullScreen, false);
  text += std::string("  --resample        build the texture by averaging") + byDefault(kResample, true);
  text += std::string("  --no-resample     build the texture by picking single pixels") + byDefault(kResample, false);
  text += std::string("  --fps             show the frame-rate figure") + byDefault(kShowFPS, true);
  return text;
}

}  // namespace

Options ParseOptions(std::span<const char* const> args) {
  Options options;
  const CommandLine line({kFPS, kWidth, kFullScreen, kResample, kShowFPS}, kOwnOptions, Describe);
  ParsedCommandLine parsed = line.Parse(
      args, [&](std::string_view name, std::string_view value, SettingOptions&) { TakeOwn(name, value, options); });
  options.settings = parsed.settings;
  options.notes = std::move(parsed.notes);
  return options;
}

std::string HelpText() {
  std::string text =
      "Usage: rollimar-wayland [options]\n"
      "ROLLIMAR Saver: the desktop as an endless rotozoom on Wayland compositors of the wlroots family.\n"
      "\n"
      "Settings:\n";
  text += SettingsHelp();
  text +=
      "  --seed N          seed the generator with N instead of the clock\n"
      "  --frames N        end after N frames\n"
      "  --verbose         say on standard error what outputs and picture were found and how frames are shown\n"
      "  --version         show the version\n"
      "  --help            show this text\n"
      "\n"
      "Values outside the limits are pulled to the nearest limit and down to the step, with a note on standard error.\n"
      "A key, a button, a pointer move after the first 1.5 seconds, SIGTERM, SIGINT or SIGHUP end it (exit code 0).\n"
      "Exit code 1: no compositor, one without the layer shell, or one that went away; 2: an unusable command line.\n"
      "Started on idle by swayidle -w timeout 300 rollimar-wayland, it ends on input by itself.\n";
  return text;
}

}  // namespace rollimar::wayland
