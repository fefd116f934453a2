// The command line of rollimar: settings limited and stepped like stored
// values, the window modes and ids, and the usage errors with their wording.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "x11_options.h"

namespace rollimar::x11 {
namespace {

// The list starts with the first option, with no program name before it. A UsageError is not
// caught here, so a refused command line fails the calling test.
Options Parse(std::vector<const char*> args) { return ParseOptions(args); }

// Gives the wording of the refusal, or "(accepted)" when nothing was thrown, so a command line
// taken against expectation shows up as a plain text mismatch.
std::string UsageMessage(std::vector<const char*> args) {
  try {
    ParseOptions(args);
  } catch (const UsageError& error) {
    return error.what();
  }
  return "(accepted)";
}

TEST(X11Options, NothingGivenIsTheStoredDefaults) {
  const Options options = Parse({});
  EXPECT_EQ(options.mode, TargetMode::OwnWindow);
  EXPECT_EQ(options.settings.FPS, 35);
  EXPECT_EQ(options.settings.Width, 400);
  EXPECT_EQ(options.settings.Height, 300);
  EXPECT_TRUE(options.settings.FullScreen);
  EXPECT_TRUE(options.settings.Resample);
  EXPECT_FALSE(options.settings.ShowFPS);
}

// A number is first limited to its range, then lowered to the nearest step counted from the lower
// limit. For 399, (399 - 160) / 80 is 2 whole steps, so the width is 160 + 2 * 80 = 320; 159 is
// raised to 160 and 700 cut to 640. "$28" and "0x32" are hexadecimal for 40 and 50, and a leading
// blank is accepted.
TEST(X11Options, NumbersAreLimitedAndSteppedLikeStoredValues) {
  struct Case {
    const char* option;
    const char* value;
    int32_t fps;
    int32_t width;
  };
  const Case cases[] = {
      {"--max-fps", "19", 20, 400},   {"--max-fps", "51", 50, 400},       {"--max-fps", "37", 35, 400},
      {"--max-fps", "49", 45, 400},   {"--max-fps", "-3", 20, 400},       {"--max-fps", "$28", 40, 400},
      {"--max-fps", "0x32", 50, 400}, {"--max-fps", " 40", 40, 400},      {"--width", "159", 35, 160},
      {"--width", "399", 35, 320},    {"--width", "639", 35, 560},        {"--width", "640", 35, 640},
      {"--width", "700", 35, 640},    {"--width", "2147483647", 35, 640},
  };
  for (const Case& c : cases) {
    const Options options = Parse({c.option, c.value});
    EXPECT_EQ(options.settings.FPS, c.fps) << c.option << " " << c.value;
    EXPECT_EQ(options.settings.Width, c.width) << c.option << " " << c.value;
    // The height has no option in these rows and follows the width at 4:3: 560 gives 420. Each
    // width here is a multiple of 80, so the division leaves no remainder.
    EXPECT_EQ(options.settings.Height, c.width * 3 / 4) << c.option << " " << c.value;
  }
}

// The notes come in a fixed order, frame rate before width, although the width was given first
// here. They quote the value as typed.
TEST(X11Options, EachChangedValueGetsOneNote) {
  EXPECT_EQ(Parse({"--width", "399", "--max-fps", "49", "--fps"}).notes,
            (std::vector<std::string>{"--max-fps 49 taken as 45 (20 to 50 in steps of 5)",
                                      "--width 399 taken as 320 (160 to 640 in steps of 80)"}));
  // "$28" is 40, already on a step: another spelling of an unchanged value earns no note.
  EXPECT_TRUE(Parse({"--width", "480", "--max-fps", "$28"}).notes.empty());
}

// One dash or two are equal, and a value may follow as the next word or after "=". Of two opposite
// switches the later one decides.
TEST(X11Options, SwitchesSpellingsAndTheLastWordWins) {
  const Options options = Parse({"-windowed", "--no-resample", "-fps", "--width=480", "-max-fps", "25"});
  EXPECT_FALSE(options.settings.FullScreen);
  EXPECT_FALSE(options.settings.Resample);
  EXPECT_TRUE(options.settings.ShowFPS);
  EXPECT_EQ(options.settings.Width, 480);
  EXPECT_EQ(options.settings.FPS, 25);
  const Options again = Parse({"--windowed", "--full-screen", "--no-resample", "--resample"});
  EXPECT_TRUE(again.settings.FullScreen);
  EXPECT_TRUE(again.settings.Resample);
}

// The hexadecimal and decimal ids are the same number: 0x1a00007 is 27262983. ParseWindowId
// answers nullopt for a prefix without digits, trailing letters, a sign, or 0x100000000, the first
// value past 32 bits.
TEST(X11Options, WindowModesAndIds) {
  EXPECT_EQ(Parse({"--root"}).mode, TargetMode::Root);
  EXPECT_EQ(Parse({"-root", "--window"}).mode, TargetMode::OwnWindow);
  const Options hex = Parse({"--window-id", "0x1a00007"});
  EXPECT_EQ(hex.mode, TargetMode::WindowId);
  EXPECT_EQ(hex.windowId, 0x1a00007ul);
  EXPECT_EQ(Parse({"-window-id", "27262983"}).windowId, 27262983ul);
  EXPECT_EQ(Parse({"--window-id=0X1A00007"}).windowId, 0x1a00007ul);
  EXPECT_EQ(ParseWindowId("0x"), std::nullopt);
  EXPECT_EQ(ParseWindowId("12ab"), std::nullopt);
  EXPECT_EQ(ParseWindowId("-5"), std::nullopt);
  EXPECT_EQ(ParseWindowId("0x100000000"), std::nullopt);
  EXPECT_EQ(Parse({"--display", ":7"}).display, ":7");
}

// A seed may be written as signed or unsigned, so -1 and 4294967295 both give 0xFFFFFFFF. One past
// the top, 4294967296, is refused and not wrapped to 0.
TEST(X11Options, EverySeedOf32BitsIsTakenInEitherSpelling) {
  struct Case {
    const char* value;
    uint32_t seed;
  };
  const Case cases[] = {
      {"0", 0u},
      {"7", 7u},
      {"4294967295", 0xFFFFFFFFu},
      {"0xFFFFFFFF", 0xFFFFFFFFu},
      {"2147483648", 0x80000000u},
      {"-1", 0xFFFFFFFFu},
      {"$10", 16u},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse({"--seed", c.value}).seed, c.seed) << c.value;
  EXPECT_EQ(UsageMessage({"--seed", "4294967296"}), "option '--seed': '4294967296' is not a number");
  EXPECT_EQ(UsageMessage({"--seed", "0x100000000"}), "option '--seed': '0x100000000' is not a number");
}

TEST(X11Options, UnusableCommandLinesNameTheOffender) {
  struct Case {
    std::vector<const char*> args;
    const char* message;
  };
  // Text that is no number is refused, unlike a number out of range, which is limited. The
  // trailing blank in "40 " is refused too. A frame count of 0 is an error and is not raised to 1.
  const Case cases[] = {
      {{"--max-fps", "abc"}, "option '--max-fps': 'abc' is not a number"},
      {{"--width", "40 "}, "option '--width': '40 ' is not a number"},
      {{"--width", ""}, "option '--width': '' is not a number"},
      {{"--max-fps", "99999999999x"}, "option '--max-fps': '99999999999x' is not a number"},
      {{"--max-fps"}, "option '--max-fps' needs a value"},
      {{"--window-id", "main"}, "option '--window-id': 'main' is not a window id"},
      {{"--frames", "0"}, "option '--frames': the count must be at least 1"},
      {{"--fps=1"}, "option '--fps' takes no value"},
      {{"--speed", "3"}, "unknown option '--speed' (see --help)"},
      {{"-"}, "unexpected argument '-'"},
      {{"root"}, "unexpected argument 'root'"},
  };
  for (const Case& c : cases) EXPECT_EQ(UsageMessage(c.args), c.message);
}

TEST(X11Options, HelpListsEveryOptionWithTheStoredLimits) {
  const std::string help = HelpText();
  for (const char* option : {"--window", "--root", "--window-id", "--fps", "--max-fps", "--width", "--full-screen",
                             "--windowed", "--resample", "--no-resample", "--help"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  // The ranges are worded as in the notes on changed values, so a change of limits or steps
  // touches both tests.
  EXPECT_NE(help.find("20 to 50 in steps of 5 (default 35)"), std::string::npos);
  EXPECT_NE(help.find("160 to 640 in steps of 80 (default 400)"), std::string::npos);
  // Asking for help is no usage error: parsing succeeds and only sets a flag.
  EXPECT_TRUE(Parse({"--help"}).help);
}

}  // namespace
}  // namespace rollimar::x11
