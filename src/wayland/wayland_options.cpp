// Parsing the command line. The settings' options and the option words
// follow the core's one grammar (command_line.h); numbers of the program's
// own options are read by the core's integer rule too.
#include "wayland_options.h"

#include <string_view>
#include <utility>

#include "saver_error.h"
#include "saver_options.h"
#include "setting_options.h"
#include "value_parse.h"

namespace rollimar::wayland {

namespace {

// The flag is true for the two options whose text TakeOwn reads and false for the four it treats
// as bare switches. TakeOwn has no final else, so a name added here without a branch there changes
// nothing in the Options.
constexpr OwnOption kOwnOptions[] = {
    {"seed", true}, {"frames", true}, {"verbose", false}, {"version", false}, {"help", false}, {"h", false},
};

// Runs as Parse's callback and writes straight into the Options being built. Each branch assigns,
// so if an option comes twice the later call wins.
void TakeOwn(std::string_view name, std::string_view text, Options& options) {
  const std::string value(text);
  if (name == "seed") {
    options.seed = SeedOption(value);
  } else if (name == "frames") {
    options.frames = FramesOption(value);
  } else if (name == "verbose") {
    options.verbose = true;
  } else if (name == "version") {
    options.version = true;
  } else if (name == "help" || name == "h") {
    options.help = true;
  }
}

}  // namespace

Options ParseOptions(std::span<const char* const> args) {
  Options options;
  const CommandLine line({kFPS, kWidth, kFullScreen, kResample, kShowFPS}, kOwnOptions, DescribeSaverUsage);
  // The callback ignores its SettingOptions, since the program's own options touch no setting. It
  // fills `options` while Parse runs; settings and notes are copied over only afterwards. If Parse
  // throws, the half-filled local goes with it and the caller gets no Options.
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
  text += SettingsHelpLines("every output", " on the first output");
  // These lines repeat the names in kOwnOptions by hand, so a change to one needs the other; the
  // short form h is accepted but not listed.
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
