// Parsing the command line. The settings' options and the option words
// themselves follow the core's one grammar (command_line.h); numbers of
// the program's own options are read by the core's integer rule too.
#include "x11_options.h"

#include <string_view>
#include <utility>

#include "saver_error.h"
#include "command_line.h"
#include "saver_options.h"
#include "setting_options.h"
#include "value_parse.h"

namespace rollimar::x11 {

// Turns the command line into Options and supplies the help and version texts. ParseOptions gives
// the shared parser the settings in use and kOwnOptions; the parser hands the program's own
// options to TakeOwn, while settings and notes come back in its result. ParseWindowId serves both
// --window-id and the daemon's window variable, and returns nothing on bad text instead of
// throwing, so that the first can raise a usage error and the second can fall back to the root.
std::optional<unsigned long> ParseWindowId(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned long value = 0;
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
    if (text.empty()) return std::nullopt;
  }
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // Window ids are 29-bit values; anything past 32 bits is no id.
    value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
    // Checked after each digit, so the value is at most 0xFFFFFFFF before the next multiplication
    // and a long row of digits cannot wrap round to a valid id in a 64-bit long. "4294967296" is
    // refused at its last digit.
    if (value > 0xFFFFFFFFul) return std::nullopt;
  }
  return value;
}

namespace {

// The flag tells whether the option takes a value. A name added here needs a branch in TakeOwn
// too, which passes over names it does not know.
constexpr OwnOption kOwnOptions[] = {
    {"window", false}, {"root", false},    {"window-id", true}, {"display", true}, {"seed", true},
    {"frames", true},  {"verbose", false}, {"help", false},     {"h", false},      {"version", false},
};

// The three options for the place all set the mode, so the last one handed in decides. After
// "--window-id 0x2a --root" the id is still stored, but OpenTarget does not look at it in root
// mode.
void TakeOwn(std::string_view name, std::string_view text, Options& options) {
  const std::string value(text);
  if (name == "window") {
    options.mode = TargetMode::OwnWindow;
  } else if (name == "root") {
    options.mode = TargetMode::Root;
  } else if (name == "window-id") {
    const auto id = ParseWindowId(value);
    if (!id) throw UsageError("option '--window-id': '" + value + "' is not a window id");
    options.mode = TargetMode::WindowId;
    options.windowId = *id;
  } else if (name == "display") {
    options.display = value;
  } else if (name == "seed") {
    options.seed = SeedOption(value);
  } else if (name == "frames") {
    options.frames = FramesOption(value);
  } else if (name == "verbose") {
    options.verbose = true;
  } else if (name == "help" || name == "h") {
    options.help = true;
  } else if (name == "version") {
    options.version = true;
  }
}

}  // namespace

Options ParseOptions(std::span<const char* const> args) {
  Options options;
  const CommandLine line({kFPS, kWidth, kFullScreen, kResample, kShowFPS}, kOwnOptions, DescribeSaverUsage);
  // The callback fills options while Parse runs; the settings argument is ignored because none of
  // the program's own options changes a setting.
  ParsedCommandLine parsed = line.Parse(
      args, [&](std::string_view name, std::string_view value, SettingOptions&) { TakeOwn(name, value, options); });
  options.settings = parsed.settings;
  options.notes = std::move(parsed.notes);
  return options;
}

std::string HelpText() {
  std::string text =
      "Usage: rollimar [options]\n"
      "ROLLIMAR Saver: the desktop as an endless rotozoom.\n"
      "\n"
      "Where to draw:\n"
      "  --window          a window of its own, over the desktop it covers (the default)\n"
      "  --root            the window in XSCREENSAVER_WINDOW, else the virtual root, else the root\n"
      "  --window-id ID    the window ID (hexadecimal 0x... or decimal)\n"
      "  --display NAME    the X display (default: $DISPLAY)\n"
      "\n"
      "Settings:\n";
  // The settings' lines come from the shared code, but the program's own options are written out
  // by hand, so a change to kOwnOptions needs one here.
  text += SettingsHelpLines("the window", "");
  text +=
      "  --seed N          seed the generator with N instead of the clock\n"
      "  --frames N        end after N frames\n"
      "  --verbose         say on standard error where the picture came from and how frames are shown\n"
      "  --help            show this text\n"
      "  --version         show the version\n"
      "\n"
      "Values outside the limits, however many digits they have, are pulled to the nearest limit and down to\n"
      "the step, with a note on standard error.\n"
      "Keys, a click or closing the window end the --window mode; SIGTERM and SIGINT end any.\n";
  return text;
}

// ROLLIMAR_VERSION has to be a string literal, as it is joined to its neighbours at compile time.
std::string VersionText() { return "rollimar (ROLLIMAR Saver) " ROLLIMAR_VERSION "\n"; }

}  // namespace rollimar::x11
