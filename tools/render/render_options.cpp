// Parsing of rollimar-render's command line. The option words and the
// saver's settings follow the core's one grammar (setting_options.h); the
// renderer's own numbers are plain decimal, checked strictly: the whole text
// must be the number and it must be in range.
#include "render_options.h"

#include <charconv>
#include <optional>
#include <system_error>

#include "setting_options.h"
#include "settings.h"
#include "tool_error.h"

namespace rollimar {
namespace {

// Turns the argument list into a RenderOptions, or throws a ToolError with the usage exit status
// at the first thing it cannot accept. ParseOptions looks for a help word first, then goes through
// the arguments once, handing the saver's settings to a SettingOptions and storing the renderer's
// own values directly. Only after the last argument are the required paths checked, the settings
// resolved and the output view chosen, so the order of different options on the line does not
// matter.
[[noreturn]] void UsageError(const std::string& message) {
  throw ToolError(kExitUsage,
                  message + "\n" + "Try 'rollimar-render --help' for more information.");
}

template <typename T>
std::optional<T> ParseDecimal(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // An overflowing number sets ec, and trailing text as in "12x" leaves ptr short of the end; both
  // give no value. from_chars skips no blanks and takes no plus sign, so " 5" and "+5" fail too.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Both limits are inclusive: for --frames, 1 and 100000 pass while 0 and 100001 end in a usage
// error.
int32_t ParseInRange(std::string_view option, std::string_view text, int32_t lowest,
                     int32_t highest) {
  const std::optional<int32_t> value = ParseDecimal<int32_t>(text);
  if (!value || *value < lowest || *value > highest) {
    UsageError("invalid value '" + std::string(text) + "' for " + std::string(option) +
               ": expected a whole number from " + std::to_string(lowest) + " to " +
               std::to_string(highest));
  }
  return *value;
}

void ParseScreen(std::string_view text, RenderOptions& options) {
  // The split is at the first x, so "800x600x2" leaves "600x2" as the height and is refused.
  const std::size_t x = text.find('x');
  const std::optional<int32_t> w =
      x == std::string_view::npos ? std::nullopt : ParseDecimal<int32_t>(text.substr(0, x));
  const std::optional<int32_t> h =
      x == std::string_view::npos ? std::nullopt : ParseDecimal<int32_t>(text.substr(x + 1));
  if (!w || !h || *w < 1 || *h < 1 || *w > kMaxScreenSide || *h > kMaxScreenSide) {
    UsageError("invalid value '" + std::string(text) +
               "' for --screen: expected WIDTHxHEIGHT, each from 1 to " +
               std::to_string(kMaxScreenSide));
  }
  // Set together, and only once both are valid, so that a zero side keeps meaning that no size was
  // given.
  options.screenWidth = *w;
  options.screenHeight = *h;
}

}  // namespace

RenderOptions ParseOptions(std::span<const std::string_view> args) {
  RenderOptions options;
  // --help anywhere wins over whatever else is wrong with the line.
  for (const std::string_view arg : args) {
    // This scan does not tell options from their values, so a help word counts even where another
    // option's value would stand. One with a value attached does not count.
    const std::optional<OptionWord> word = SplitOptionWord(arg);
    if (word && !word->value && (word->name == "help" || word->name == "h")) {
      options.help = true;
      return options;
    }
  }
  // Only these three settings are accepted here.
  SettingOptions settings({kWidth, kFullScreen, kResample});
  bool frameSize = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::optional<OptionWord> word = SplitOptionWord(args[i]);
    if (!word) UsageError("unknown option '" + std::string(args[i]) + "'");
    const std::string name = "--" + std::string(word->name);
    // An attached value is used first; otherwise the next argument is taken, whatever it looks
    // like, and i moves past it. Call this at most once per option, because a second call could
    // swallow another argument. That is why the branches that need the text twice keep it in a
    // local.
    const auto value = [&]() -> std::string_view {
      if (word->value) return *word->value;
      if (i + 1 >= args.size()) UsageError("option " + name + " needs a value");
      return args[++i];
    };
    const auto flag = [&] {
      if (word->value) UsageError("option " + name + " takes no value");
    };

    // --resample takes on or off here, as it always has; --no-resample and
    // the other settings' options are the common ones.
    if (name == "--resample") {
      const std::string_view text = value();
      if (text != "on" && text != "off") {
        UsageError("invalid value '" + std::string(text) + "' for --resample: expected on or off");
      }
      // Both words are turned into the common option names, so settings handles a single form. The
      // result of Find is used unchecked, which relies on kResample being in the list above.
      settings.Take(*settings.Find(text == "on" ? "resample" : "no-resample"));
    } else if (const SettingOption* setting = settings.Find(word->name)) {
      if (setting->TakesNumber()) {
        try {
          // Only text that is no whole number fails here; a width outside its limits is adjusted
          // later, with a note.
          settings.Take(*setting, value());
        } catch (const SettingValueError& error) {
          UsageError("invalid value '" + error.Value() + "' for " + error.Option() +
                     ": expected a whole number");
        }
      } else {
        flag();
        settings.Take(*setting);
      }
    } else if (name == "--desktop") {
      // If the option is repeated, the last value stands.
      options.desktop = value();
    } else if (name == "--out") {
      options.outDir = value();
    } else if (name == "--trace") {
      options.tracePath = value();
    } else if (name == "--frames") {
      options.frames = ParseInRange(name, value(), 1, kMaxFrames);
    } else if (name == "--seed") {
      const std::string_view text = value();
      // Parsed as unsigned to allow the full 32-bit range; "-1" and "4294967296" are both refused.
      const std::optional<uint32_t> seedValue = ParseDecimal<uint32_t>(text);
      if (!seedValue) {
        UsageError("invalid value '" + std::string(text) +
                   "' for --seed: expected a whole number from 0 to 4294967295");
      }
      options.seed = *seedValue;
    } else if (name == "--screen") {
      ParseScreen(value(), options);
    } else if (name == "--depth") {
      const std::string_view text = value();
      if (text != "16" && text != "8") {
        UsageError("invalid value '" + std::string(text) + "' for --depth: expected 16 or 8");
      }
      options.format = text == "8" ? PixelFormat::pf8bit : PixelFormat::pf16bit;
    } else if (name == "--frame-size") {
      flag();
      // Only remembered here, because the view also depends on the full-screen setting, which is
      // not settled until the loop ends.
      frameSize = true;
    } else {
      // No branch has called value() on this path, so args[i] is still the option itself, as
      // typed.
      UsageError("unknown option '" + std::string(args[i]) + "'");
    }
  }
  // An empty path counts as not given, so "--desktop=" with nothing after it is reported as
  // missing too.
  if (options.desktop.empty()) UsageError("missing --desktop PICTURE.png");
  if (options.outDir.empty()) UsageError("missing --out DIRECTORY");
  // Resolves the settings and collects in notes a line for each value that had to be changed; main
  // prints them before the run.
  const TSaverSettings saver = settings.Result(options.notes);
  options.frameWidth = saver.Width;
  options.resample = saver.Resample;
  // --frame-size wins over --windowed and --full-screen, wherever it stands on the line.
  options.view = frameSize          ? OutputView::FrameSize
                 : saver.FullScreen ? OutputView::FullScreen
                                    : OutputView::Windowed;
  return options;
}

std::string UsageText() {
  // The width limits, step and default come from the settings table, so the help follows it. The
  // other numbers are plain text: a change to kMaxFrames or to the defaults in RenderOptions has
  // to be repeated below.
  const StoredValue& width = kStoredValues[kWidth];
  return "Usage: rollimar-render --desktop PICTURE.png --out DIRECTORY [options]\n"
         "Renders frames of the ROLLIMAR rotozoom from a desktop picture, without Windows.\n"
         "\n"
         "  --desktop FILE     the desktop picture (PNG, any colour type and bit depth)\n"
         "  --out DIR          where frame_0000.png, frame_0001.png, ... go (created if needed)\n"
         "  --frames N         number of frames, 1 to 100000 (default 60)\n"
         "  --seed S           seed of the random motion, 0 to 4294967295 (default 1)\n"
         "  --screen WxH       screen size (default: the picture's size); the picture is\n"
         "                     scaled to it, nearest pixel\n"
         "  --width W          frame width, " +
         std::to_string(width.lowest) + " to " + std::to_string(width.highest) + " in steps of " +
         std::to_string(width.step) + " (default " + std::to_string(width.defaultValue) +
         "); the frame\n"
         "                     height is W*3/4. Other widths are pulled to the nearest limit\n"
         "                     and down to the step, with a note on standard error\n"
         "  --resample on|off  average the desktop into the texture (default on; 16-bit only)\n"
         "  --no-resample      the same as --resample off\n"
         "  --depth 16|8       16-bit 5-6-5 colour, or an 8-bit palette display (default 16)\n"
         "  --windowed         show the frame at its own size drifting over a black screen\n"
         "                     instead of stretched over the whole screen\n"
         "  --full-screen      stretch the frame over the whole screen (the default)\n"
         "  --frame-size       write the frames themselves, not the screen\n"
         "  --trace FILE       write one JSON line per frame: the motion state it was drawn\n"
         "                     with (Angle, Zoom, PanRow, PanCol) and where it is shown (WinX, "
         "WinY)\n"
         "  --help             show this text\n"
         "\n"
         "Exit status: 0 on success, 1 when the picture or the output fails, 2 on a usage error.\n";
}

}  // namespace rollimar
