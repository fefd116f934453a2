// Parsing the command line. The settings' options and the option words
// follow the core's one grammar (setting_options.h); numbers of the
// program's own options are read by the core's integer rule too.
#include "wayland_options.h"

#include <string_view>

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

// One argument at a time; `next` gives the following argument as a value.
class Parser {
 public:
  explicit Parser(std::span<const char* const> args) : args_(args) {}

  Options Run() {
    for (index_ = 0; index_ < args_.size(); ++index_) TakeArgument(args_[index_]);
    options_.settings = settings_.Result(options_.notes);
    return options_;
  }

 private:
  void TakeArgument(std::string_view arg) {
    const std::optional<OptionWord> word = SplitOptionWord(arg);
    if (!word) throw UsageError("unexpected argument '" + std::string(arg) + "'");
    arg_ = arg;
    word_ = *word;
    const std::string_view name = word_.name;
    if (const SettingOption* setting = settings_.Find(name)) {
      TakeSetting(*setting);
    } else if (name == "seed") {
      options_.seed = TakeSeed(Value());
    } else if (name == "frames") {
      const std::string value = Value();
      const std::optional<int32_t> frames = ParseInteger(value);
      if (!frames) throw UsageError("option '--frames': '" + value + "' is not a number");
      if (*frames < 1) throw UsageError("option '--frames': the count must be at least 1");
      options_.frames = *frames;
    } else if (name == "verbose") {
      options_.verbose = NoValue();
    } else if (name == "version") {
      options_.version = NoValue();
    } else if (name == "help" || name == "h") {
      options_.help = true;
    } else {
      throw UsageError("unknown option '" + std::string(arg) + "' (see --help)");
    }
  }

  void TakeSetting(const SettingOption& setting) {
    if (!setting.TakesNumber()) {
      NoValue();
      settings_.Take(setting);
      return;
    }
    try {
      settings_.Take(setting, Value());
    } catch (const SettingValueError& error) {
      throw UsageError(error.what());
    }
  }

  std::string Value() {
    if (word_.value) return std::string(*word_.value);
    if (index_ + 1 >= args_.size()) throw UsageError("option '" + std::string(arg_) + "' needs a value");
    return args_[++index_];
  }

  bool NoValue() const {
    if (word_.value) throw UsageError("option '--" + std::string(word_.name) + "' takes no value");
    return true;
  }

  std::span<const char* const> args_;
  std::size_t index_ = 0;
  std::string_view arg_;
  OptionWord word_;
  SettingOptions settings_{kFPS, kWidth, kFullScreen, kResample, kShowFPS};
  Options options_;
};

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

Options ParseOptions(std::span<const char* const> args) { return Parser(args).Run(); }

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
