// Parsing of rollimar-render's command line. The option words and the
// saver's settings follow the core's one grammar (command_line.h); the
// renderer's own numbers are plain decimal, checked strictly: the whole text
// must be the number and it must be in range.
#include "render_options.h"

#include <charconv>
#include <optional>
#include <system_error>

#include "command_line.h"
#include "setting_options.h"
#include "settings.h"
#include "tool_error.h"

namespace rollimar {
namespace {

// Being noreturn, it lets callers use a value right after the check that guards it, and lets the
// switch in Describe go without breaks. The exception carries kExitUsage, which main returns as
// the exit status.
[[noreturn]] void FailUsage(const std::string& message) {
  throw ToolError(kExitUsage, message + "\n" + "Try 'rollimar-render --help' for more information.");
}

// Gives a value only if the whole text is one number that fits T. from_chars takes no leading
// space or plus sign and ignores the locale. "12x" fails because ptr stops before the end, a
// number too large for T fails through ec, and "-1" fails for an unsigned T.
template <typename T>
std::optional<T> ParseDecimal(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Both limits are allowed values. Text that is no number and a number out of range give the same
// message, which names the range.
int32_t ParseInRange(std::string_view option, std::string_view text, int32_t lowest, int32_t highest) {
  const std::optional<int32_t> value = ParseDecimal<int32_t>(text);
  if (!value || *value < lowest || *value > highest) {
    FailUsage("invalid value '" + std::string(text) + "' for " + std::string(option) +
              ": expected a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest));
  }
  return *value;
}

// Splits at the first lower-case x, so "800x600" gives 800 and 600, while "800x600x2" fails
// because "600x2" is no number. The options are written only once both sides have passed, so 0 x 0
// keeps meaning that no size was given.
void ParseScreen(std::string_view text, RenderOptions& options) {
  const std::size_t x = text.find('x');
  const std::optional<int32_t> w =
      x == std::string_view::npos ? std::nullopt : ParseDecimal<int32_t>(text.substr(0, x));
  const std::optional<int32_t> h =
      x == std::string_view::npos ? std::nullopt : ParseDecimal<int32_t>(text.substr(x + 1));
  if (!w || !h || *w < 1 || *h < 1 || *w > kMaxScreenSide || *h > kMaxScreenSide) {
    FailUsage("invalid value '" + std::string(text) + "' for --screen: expected WIDTHxHEIGHT, each from 1 to " +
              std::to_string(kMaxScreenSide));
  }
  options.screenWidth = *w;
  options.screenHeight = *h;
}

// The faults of the one grammar, in the renderer's words.
std::string Describe(const UsageProblem& problem) {
  // Every path from here throws through FailUsage, so no string is ever returned despite the
  // return type.
  const std::string name = "--" + std::string(problem.name);
  switch (problem.fault) {
    case UsageFault::NotAnOption:
    case UsageFault::Unknown: FailUsage("unknown option '" + std::string(problem.argument) + "'");
    case UsageFault::NeedsValue: FailUsage("option " + name + " needs a value");
    case UsageFault::TakesNoValue: FailUsage("option " + name + " takes no value");
    case UsageFault::NotANumber:
      FailUsage("invalid value '" + std::string(problem.value) + "' for " + name + ": expected a whole number");
  }
  // Reached only for a fault that no case above covers; it keeps control from running off the end
  // of the function.
  FailUsage("unknown option '" + std::string(problem.argument) + "'");
}

// The flag is true for the names whose text TakeOwn uses and false for frame-size, which is a bare
// switch. Each name needs its branch in TakeOwn, as a name without one would be passed over there
// in silence.
constexpr OwnOption kOwnOptions[] = {
    {"resample", true}, {"desktop", true}, {"out", true},   {"trace", true},       {"frames", true},
    {"seed", true},     {"screen", true},  {"depth", true}, {"frame-size", false},
};

// One of the renderer's own options.
void TakeOwn(std::string_view name, std::string_view text, SettingOptions& settings, RenderOptions& options,
             bool& frameSize) {
  if (name == "resample") {
    // The renderer's --resample takes on or off; --no-resample is the
    // settings' common switch.
    if (text != "on" && text != "off") {
      FailUsage("invalid value '" + std::string(text) + "' for --resample: expected on or off");
    }
    // Goes through the shared settings instead of RenderOptions, because ParseOptions reads
    // Resample back from them at the end. The result of Find is dereferenced at once, so both
    // names must stay known to the settings.
    settings.Take(*settings.Find(text == "on" ? "resample" : "no-resample"));
  } else if (name == "desktop") {
    // Assigning to the string copies the characters, so the options do not depend on the argument
    // views afterwards.
    options.desktop = text;
  } else if (name == "out") {
    options.outDir = text;
  } else if (name == "trace") {
    options.tracePath = text;
  } else if (name == "frames") {
    options.frames = ParseInRange("--frames", text, 1, kMaxFrames);
  } else if (name == "seed") {
    // Here the type is the range check: 4294967296 overflows uint32_t and is refused, as is any
    // negative number.
    const std::optional<uint32_t> seedValue = ParseDecimal<uint32_t>(text);
    if (!seedValue) {
      FailUsage("invalid value '" + std::string(text) + "' for --seed: expected a whole number from 0 to 4294967295");
    }
    options.seed = *seedValue;
  } else if (name == "screen") {
    ParseScreen(text, options);
  } else if (name == "depth") {
    // Compared as text, so "08" or "16 " is refused although the number would be right.
    if (text != "16" && text != "8") {
      FailUsage("invalid value '" + std::string(text) + "' for --depth: expected 16 or 8");
    }
    options.format = text == "8" ? PixelFormat::pf8bit : PixelFormat::pf16bit;
  } else if (name == "frame-size") {
    // Only noted here, since the view also depends on FullScreen, which is not settled until the
    // whole line has been parsed.
    frameSize = true;
  }
}

}  // namespace

RenderOptions ParseOptions(std::span<const std::string_view> args) {
  RenderOptions options;
  // --help anywhere wins over whatever else is wrong with the line.
  for (const std::string_view arg : args) {
    // A first pass over the words, made before anything is checked. A help word with a value
    // attached does not count and is left to the real parse. The early return leaves desktop and
    // outDir empty, so the caller has to test help before using the rest.
    const std::optional<OptionWord> word = SplitOptionWord(arg);
    if (word && !word->value && (word->name == "help" || word->name == "h")) {
      options.help = true;
      return options;
    }
  }
  bool frameSize = false;
  const CommandLine line({kWidth, kFullScreen, kResample}, kOwnOptions, Describe);
  // Results come back by two ways: TakeOwn writes the renderer's own options straight into
  // `options` and `frameSize` during the parse, while width, full screen and resampling are
  // collected in parsed.settings and copied below.
  const ParsedCommandLine parsed =
      line.Parse(args, [&](std::string_view name, std::string_view value, SettingOptions& settings) {
        TakeOwn(name, value, settings, options, frameSize);
      });
  // Tested after the parse, so a faulty option is reported before a missing one. An empty name
  // counts as missing.
  if (options.desktop.empty()) FailUsage("missing --desktop PICTURE.png");
  if (options.outDir.empty()) FailUsage("missing --out DIRECTORY");
  options.notes = parsed.notes;
  // Replaces the default in RenderOptions even when no --width was given; the width in effect is
  // the one from the settings.
  options.frameWidth = parsed.settings.Width;
  options.resample = parsed.settings.Resample;
  // --frame-size wins over the full-screen and windowed choice, wherever it stands on the line.
  options.view = frameSize                    ? OutputView::FrameSize
                 : parsed.settings.FullScreen ? OutputView::FullScreen
                                              : OutputView::Windowed;
  return options;
}

std::string UsageText() {
  // The width limits, step and default are taken from the settings table, so the text follows it.
  // The other numbers below are written out by hand and must be changed together with the defaults
  // in RenderOptions and with kMaxFrames.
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
