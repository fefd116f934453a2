// Parsing the command line. The settings' options and the option words
// themselves follow the core's one grammar (setting_options.h); numbers of
// the program's own options are read by the core's integer rule too.
#include "x11_options.h"

#include <string_view>

#include "saver_error.h"
#include "setting_options.h"
#include "value_parse.h"

namespace rollimar::x11 {

namespace {

// A seed is any 32-bit value: unsigned decimal up to 4294967295 as well as
// every integer text the settings take, as its 32 bits.
uint32_t TakeSeed(const std::string& value) {
  // The number parser's exception is turned into a UsageError so that the message names the option
  // and quotes the text given.
  try {
    return StrToWindowNumber(value);
  } catch (const SaverError&) {
    throw UsageError("option '--seed': '" + value + "' is not a number");
  }
}

}  // namespace

// Reads the whole text or nothing: "0x1F" gives 1 * 16 + 15 = 31, while a sign, a blank or a hex
// letter without the prefix gives no value. Zero is a valid result here.
std::optional<unsigned long> ParseWindowId(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned long value = 0;
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
    // A bare "0x" has no digits and would otherwise pass the loop as 0.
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
    if (value > 0xFFFFFFFFul) return std::nullopt;
  }
  return value;
}

Options ParseOptions(std::span<const char* const> args) {
  Options options;
  // The settings this program offers on its command line. They are gathered here over the whole
  // loop and reach the options only through Result at the end.
  SettingOptions settings({kFPS, kWidth, kFullScreen, kResample, kShowFPS});
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const std::optional<OptionWord> word = SplitOptionWord(arg);
    if (!word) throw UsageError("unexpected argument '" + std::string(arg) + "'");
    const std::string_view name = word->name;
    // A value joined to the option word is used first, otherwise the next argument. That argument
    // is consumed by moving the loop's own index, so call this at most once per option. It is
    // taken even if it starts with a dash: after "--display", "--root" would be the display's
    // name.
    const auto takeValue = [&]() -> std::string {
      if (word->value) return std::string(*word->value);
      if (i + 1 >= args.size()) throw UsageError("option '" + std::string(arg) + "' needs a value");
      return args[++i];
    };
    const auto takeNumber = [&]() -> int32_t {
      const std::string value = takeValue();
      const std::optional<int32_t> number = ParseInteger(value);
      if (!number) throw UsageError("option '--" + std::string(name) + "': '" + value + "' is not a number");
      return *number;
    };
    // Refuses a joined value on a plain switch, which would otherwise be dropped silently.
    const auto noValue = [&] {
      if (word->value) throw UsageError("option '--" + std::string(name) + "' takes no value");
    };

    // Settings are looked up before the program's own words, so a name known to both would be
    // taken as a setting.
    if (const SettingOption* setting = settings.Find(name)) {
      if (setting->TakesNumber()) {
        try {
          // Only an unusable value throws here and becomes a UsageError. Values off the limits or
          // the step are pulled into place, with the notes handed over by Result.
          settings.Take(*setting, takeValue());
        } catch (const SettingValueError& error) {
          throw UsageError(error.what());
        }
      } else {
        noValue();
        settings.Take(*setting);
      }
    } else if (name == "window") {
      noValue();
      // The three target options overwrite each other's mode, so the last one on the line decides.
      options.mode = TargetMode::OwnWindow;
    } else if (name == "root") {
      noValue();
      options.mode = TargetMode::Root;
    } else if (name == "window-id") {
      const std::string value = takeValue();
      const auto id = ParseWindowId(value);
      if (!id) throw UsageError("option '--window-id': '" + value + "' is not a window id");
      options.mode = TargetMode::WindowId;
      options.windowId = *id;
    } else if (name == "display") {
      options.display = takeValue();
    } else if (name == "seed") {
      options.seed = TakeSeed(takeValue());
    } else if (name == "frames") {
      const int32_t frames = takeNumber();
      // Zero is refused too: leaving the option out is the way to run without an end.
      if (frames < 1) throw UsageError("option '--frames': the count must be at least 1");
      options.frames = frames;
    } else if (name == "verbose") {
      noValue();
      options.verbose = true;
    } else if (name == "help" || name == "h") {
      // Parsing goes on after this, so a bad argument later on the line still throws and the
      // caller never sees the help flag.
      options.help = true;
    } else {
      throw UsageError("unknown option '" + std::string(arg) + "' (see --help)");
    }
  }
  // Done once after the loop, when every setting given is known; it also fills options.notes.
  options.settings = settings.Result(options.notes);
  return options;
}

// Limits, steps and defaults are read from kStoredValues, so the text follows a change in that
// table. The option names are written out here and have to be kept in line with the parser by
// hand.
std::string HelpText() {
  const StoredValue& fps = kStoredValues[kFPS];
  const StoredValue& width = kStoredValues[kWidth];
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
  text += "  --max-fps N       frame-rate cap, " + std::to_string(fps.lowest) + " to " + std::to_string(fps.highest) +
          " in steps of " + std::to_string(fps.step) + " (default " + std::to_string(fps.defaultValue) + ")\n";
  text += "  --width W         frame width, " + std::to_string(width.lowest) + " to " + std::to_string(width.highest) +
          " in steps of " + std::to_string(width.step) + " (default " + std::to_string(width.defaultValue) +
          "); the height is 3/4 of it\n";
  // Ends an option's line and marks it when the stored default equals the state that option
  // selects. For a pair such as --full-screen and --windowed, exactly one line gets the mark: with
  // a default of 1, when = true matches and when = false does not.
  const auto byDefault = [](std::size_t index, bool when) {
    return (kStoredValues[index].defaultValue != 0) == when ? " (the default)\n" : "\n";
  };
  // The std::string is needed because byDefault returns a C string, and two of those cannot be
  // joined with +.
  text += std::string("  --full-screen     stretch the frame over the window") + byDefault(kFullScreen, true);
  text += std::string("  --windowed        show the frame at its own size, drifting over black") +
          byDefault(kFullScreen, false);
  text += std::string("  --resample        build the texture by averaging") + byDefault(kResample, true);
  text += std::string("  --no-resample     build the texture by picking single pixels") + byDefault(kResample, false);
  // This switch has no opposite in the list, so with the figure off by default no line carries the
  // mark.
  text += std::string("  --fps             show the frame-rate figure") + byDefault(kShowFPS, true);
  text +=
      "  --seed N          seed the generator with N instead of the clock\n"
      "  --frames N        end after N frames\n"
      "  --verbose         say on standard error where the picture came from and how frames are shown\n"
      "  --help            show this text\n"
      "\n"
      "Values outside the limits are pulled to the nearest limit and down to the step, with a note on standard\n"
      "error.\n"
      "Keys, a click or closing the window end the --window mode; SIGTERM and SIGINT end any.\n";
  return text;
}

}  // namespace rollimar::x11
