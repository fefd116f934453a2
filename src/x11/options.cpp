// Parsing the command line. Numbers are read by the core's integer rule and
// the settings go through LoadSettings from a store of what was given, so
// a --max-fps or --width outside the limits is limited and stepped exactly
// like a stored value, and what was not given takes the stored default.
#include "options.h"

#include <map>
#include <string_view>

#include "saver_error.h"
#include "value_parse.h"

namespace rollimar::x11 {

namespace {

// The settings as the command line spelled them, by stored value name.
class CommandLineStore final : public SettingsStore {
 public:
  // A name given twice keeps its last text: "--full-screen --windowed" writes "1" and then "0"
  // under the same name, so "0" is what LoadSettings reads.
  void Set(std::string_view name, std::string text) { values_[std::string(name)] = std::move(text); }

  // Every hit is handed over as Text, also the "1" and "0" of the switches. A name that was not
  // given returns an untouched StoredRead, which is how LoadSettings tells an absent value from a
  // given one.
  StoredRead Read(std::string_view name) override {
    const auto it = values_.find(std::string(name));
    if (it == values_.end()) return StoredRead{};
    return StoredRead{StoredRead::Kind::Text, it->second};
  }
  // Writes are dropped on purpose: the command line holds for this run and there is nowhere to
  // keep a changed value.
  void Write(std::string_view, std::string_view) override {}

 private:
  std::map<std::string, std::string> values_;
};

// "--width" and "-width" are the same option; "--width=400" carries its value.
std::string_view OptionName(std::string_view arg) {
  // The caller has checked that there is a leading dash and at least one more character, so both
  // cuts stay inside the text. A bare "--" yields an empty name, which matches no option and ends
  // as an unknown one.
  if (arg.starts_with("--")) return arg.substr(2);
  return arg.substr(1);
}

// A seed is any 32-bit value: unsigned decimal up to 4294967295 as well as
// every integer text the settings take, as its 32 bits.
uint32_t TakeSeed(const std::string& value) {
  // The integer rule reports bad text as a SaverError, which knows nothing of options; it is
  // turned into a UsageError here so that the message names --seed and the text given.
  try {
    return StrToWindowNumber(value);
  } catch (const SaverError&) {
    throw UsageError("option '--seed': '" + value + "' is not a number");
  }
}

}  // namespace

// Reads the whole text or nothing: a sign, a blank or any stray character gives nullopt. "0x1A"
// drops its prefix and runs 0, 1, 1 * 16 + 10 = 26. Hex letters count only after the prefix, so
// "1A" is refused. Zero is returned like any other number.
std::optional<unsigned long> ParseWindowId(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned long value = 0;
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
    // "0x" with no digits behind it would otherwise skip the loop and pass as window 0.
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

// Expects the arguments without the program's name, since anything that lacks a leading dash is
// refused. Mode, display, seed and the like go straight into the result, while the settings are
// gathered as text in the store and loaded once at the end. The first bad argument throws a
// UsageError and nothing is returned.
Options ParseOptions(std::span<const char* const> args) {
  Options options;
  CommandLineStore store;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') throw UsageError("unexpected argument '" + std::string(arg) + "'");
    std::string_view name = OptionName(arg);
    // An optional, so that "--display=" (an empty value) differs from "--display" (take the next
    // argument). Only the first '=' splits: "--display=a=b" carries "a=b".
    std::optional<std::string_view> inlineValue;
    if (const auto equals = name.find('='); equals != std::string_view::npos) {
      inlineValue = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    // Without an inline value this advances the loop's own index, so it may run only once per
    // option. The next argument is taken as it stands, even with a leading dash: "--width -5"
    // yields "-5", not an option named 5.
    const auto takeValue = [&]() -> std::string {
      if (inlineValue) return std::string(*inlineValue);
      if (i + 1 >= args.size()) throw UsageError("option '" + std::string(arg) + "' needs a value");
      return args[++i];
    };
    // Returns the text, not the number, because the store holds text; the parse here only makes
    // sure that a bad value stops with an error naming the option.
    const auto takeNumber = [&]() -> std::string {
      std::string value = takeValue();
      if (!ParseInteger(value)) {
        throw UsageError("option '--" + std::string(name) + "': '" + value + "' is not a number");
      }
      return value;
    };
    // Each switch calls this first, so "--root=1" is an error instead of a value silently ignored.
    const auto noValue = [&] {
      if (inlineValue) throw UsageError("option '--" + std::string(name) + "' takes no value");
    };

    // The three target options share one mode and the last one wins. "--window-id 5 --root" ends
    // in Root mode with windowId still 5, so windowId means something only in WindowId mode.
    if (name == "window") {
      noValue();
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
    } else if (name == "fps") {
      noValue();
      store.Set(kStoredValues[kShowFPS].name, "1");
    } else if (name == "max-fps") {
      store.Set(kStoredValues[kFPS].name, takeNumber());
    } else if (name == "width") {
      store.Set(kStoredValues[kWidth].name, takeNumber());
    } else if (name == "full-screen") {
      noValue();
      store.Set(kStoredValues[kFullScreen].name, "1");
    } else if (name == "windowed") {
      noValue();
      store.Set(kStoredValues[kFullScreen].name, "0");
    } else if (name == "resample") {
      noValue();
      store.Set(kStoredValues[kResample].name, "1");
    } else if (name == "no-resample") {
      noValue();
      store.Set(kStoredValues[kResample].name, "0");
    } else if (name == "seed") {
      options.seed = TakeSeed(takeValue());
    } else if (name == "frames") {
      // The dereference relies on takeNumber having thrown already for text that ParseInteger
      // rejects. Zero and negative counts are numbers and are caught by the next line.
      const int32_t frames = *ParseInteger(takeNumber());
      if (frames < 1) throw UsageError("option '--frames': the count must be at least 1");
      options.frames = frames;
    } else if (name == "verbose") {
      noValue();
      options.verbose = true;
    } else if (name == "help" || name == "h") {
      // Parsing goes on after this, so a wrong option later on the line still throws.
      options.help = true;
    } else {
      throw UsageError("unknown option '" + std::string(arg) + "' (see --help)");
    }
  }
  LoadSettings(store, options.settings);
  return options;
}

// Limits, steps and defaults are taken from kStoredValues, the table whose names ParseOptions
// stores under, so a change there shows up here by itself.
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
  // Ends the line either way and marks it when the stored default agrees with `when`. For a pair
  // such as --full-screen and --windowed the two calls ask for opposite answers, so exactly one of
  // them is marked. --fps has no opposite and is marked only if its default is nonzero.
  const auto byDefault = [](std::size_t index, bool when) {
    return (kStoredValues[index].defaultValue != 0) == when ? " (the default)\n" : "\n";
  };
  text += std::string("  --full-screen     stretch the frame over the window") + byDefault(kFullScreen, true);
  text += std::string("  --windowed        show the frame at its own size, drifting over black") +
          byDefault(kFullScreen, false);
  text += std::string("  --resample        build the texture by averaging") + byDefault(kResample, true);
  text += std::string("  --no-resample     build the texture by picking single pixels") + byDefault(kResample, false);
  text += std::string("  --fps             show the frame-rate figure") + byDefault(kShowFPS, true);
  text +=
      "  --seed N          seed the generator with N instead of the clock\n"
      "  --frames N        end after N frames\n"
      "  --verbose         say on standard error where the picture came from and how frames are shown\n"
      "  --help            show this text\n"
      "\n"
      "Values outside the limits are pulled to the nearest limit and down to the step.\n"
      "Keys, a click or closing the window end the --window mode; SIGTERM and SIGINT end any.\n";
  return text;
}

}  // namespace rollimar::x11
