// The settings' command-line options: option words, numbers read, limited
// and stepped exactly as the same text stored in the registry would be, the
// note for each value that was changed, and the options a program leaves out.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memory_store.h"
#include "setting_options.h"
#include "settings.h"

namespace rollimar {
namespace {

const SettingOptions kAll({kFPS, kFullScreen, kResample, kShowFPS, kWidth});

TEST(SettingOptions, OptionWords) {
  struct Case {
    const char* arg;
    bool isOption;
    const char* name;
    const char* value;  // null: none
  };
  const Case cases[] = {
      {"--width", true, "width", nullptr}, {"-width", true, "width", nullptr}, {"--width=480", true, "width", "480"},
      {"-width=", true, "width", ""},      {"--a=b=c", true, "a", "b=c"},      {"--", true, "", nullptr},
      {"-", false, "", nullptr},           {"", false, "", nullptr},           {"width", false, "", nullptr},
      {"=--width", false, "", nullptr},
  };
  for (const Case& c : cases) {
    const auto word = SplitOptionWord(c.arg);
    ASSERT_EQ(word.has_value(), c.isOption) << c.arg;
    if (!word) continue;
    EXPECT_EQ(word->name, c.name) << c.arg;
    EXPECT_EQ(word->value, c.value ? std::optional<std::string_view>(c.value) : std::nullopt) << c.arg;
  }
}

// Whatever number text is given, the record is the one LoadSettings makes
// from that text in the store, and a note tells exactly when the number
// given is not the number kept.
TEST(SettingOptions, NumbersAreTakenAsTheStoreTakesThem) {
  struct Case {
    std::size_t setting;
    const char* text;
    const char* note;  // null: none
  };
  const Case cases[] = {
      {kFPS, "35", nullptr},
      {kFPS, " 40", nullptr},
      {kFPS, "$28", nullptr},
      {kFPS, "37", "--max-fps 37 taken as 35 (20 to 50 in steps of 5)"},
      {kFPS, "19", "--max-fps 19 taken as 20 (20 to 50 in steps of 5)"},
      {kFPS, "0x33", "--max-fps 51 taken as 50 (20 to 50 in steps of 5)"},
      {kFPS, "-2147483648", "--max-fps -2147483648 taken as 20 (20 to 50 in steps of 5)"},
      {kWidth, "640", nullptr},
      {kWidth, "399", "--width 399 taken as 320 (160 to 640 in steps of 80)"},
      {kWidth, "$FFFFFFFF", "--width -1 taken as 160 (160 to 640 in steps of 80)"},
      {kWidth, "2147483647", "--width 2147483647 taken as 640 (160 to 640 in steps of 80)"},
  };
  for (const Case& c : cases) {
    SettingOptions options = kAll;
    options.Take(*options.Find(c.setting == kFPS ? "max-fps" : "width"), c.text);
    std::vector<std::string> notes;
    const TSaverSettings given = options.Result(notes);

    MemoryStore store;
    store.SetText(kStoredValues[c.setting].name, c.text);
    TSaverSettings stored = DefaultSettings();
    LoadSettings(store, stored);
    EXPECT_EQ(given.FPS, stored.FPS) << c.text;
    EXPECT_EQ(given.Width, stored.Width) << c.text;
    EXPECT_EQ(given.Height, stored.Height) << c.text;
    EXPECT_EQ(notes, c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{}) << c.text;
  }
}

// A store reads digits beyond 32 bits as no integer (and keeps its
// default); a command line's number is limited however long it is, and its
// note shows the digits as given.
TEST(SettingOptions, DigitsBeyond32BitsAreLimited) {
  struct Case {
    const char* option;
    const char* text;
    int32_t fps;
    int32_t width;
    const char* note;
  };
  const Case cases[] = {
      {"width", "2147483648", 35, 640, "--width 2147483648 taken as 640 (160 to 640 in steps of 80)"},
      {"max-fps", "4294967296", 50, 400, "--max-fps 4294967296 taken as 50 (20 to 50 in steps of 5)"},
      {"max-fps", "-99999999999999999999", 20, 400,
       "--max-fps -99999999999999999999 taken as 20 (20 to 50 in steps of 5)"},
  };
  for (const Case& c : cases) {
    SettingOptions options = kAll;
    options.Take(*options.Find(c.option), c.text);
    std::vector<std::string> notes;
    const TSaverSettings given = options.Result(notes);
    EXPECT_EQ(given.FPS, c.fps) << c.text;
    EXPECT_EQ(given.Width, c.width) << c.text;
    EXPECT_EQ(given.Height, c.width * 3 / 4) << c.text;
    EXPECT_EQ(notes, std::vector<std::string>{c.note}) << c.text;
  }
  // The last word wins, with its own note or none.
  SettingOptions options = kAll;
  options.Take(*options.Find("width"), "99999999999");
  options.Take(*options.Find("width"), "480");
  std::vector<std::string> notes;
  EXPECT_EQ(options.Result(notes).Width, 480);
  EXPECT_TRUE(notes.empty());
}

TEST(SettingOptions, SwitchesDefaultsAndTheLastWordWins) {
  std::vector<std::string> notes;
  const TSaverSettings defaults = kAll.Result(notes);
  EXPECT_EQ(defaults.FPS, 35);
  EXPECT_EQ(defaults.Width, 400);
  EXPECT_EQ(defaults.Height, 300);
  EXPECT_TRUE(defaults.FullScreen);
  EXPECT_TRUE(defaults.Resample);
  EXPECT_FALSE(defaults.ShowFPS);

  SettingOptions options = kAll;
  for (const char* name : {"windowed", "full-screen", "windowed", "no-resample", "fps"}) {
    options.Take(*options.Find(name));
  }
  // Only the value kept counts: a changed width given first leaves no note.
  options.Take(*options.Find("width"), "700");
  options.Take(*options.Find("width"), "480");
  const TSaverSettings given = options.Result(notes);
  EXPECT_FALSE(given.FullScreen);
  EXPECT_FALSE(given.Resample);
  EXPECT_TRUE(given.ShowFPS);
  EXPECT_EQ(given.Width, 480);
  EXPECT_EQ(given.Height, 360);
  EXPECT_TRUE(notes.empty());
}

TEST(SettingOptions, ValuesThatAreNoNumbersAndOptionsAProgramLeavesOut) {
  SettingOptions options = kAll;
  for (const char* text : {"", "abc", "40 ", "99999999999x", "$100000000", "+"}) {
    try {
      options.Take(*options.Find("max-fps"), text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const SettingValueError& error) {
      EXPECT_EQ(error.what(), "option '--max-fps': '" + std::string(text) + "' is not a number");
      EXPECT_EQ(error.Option(), "--max-fps");
      EXPECT_EQ(error.Value(), text);
    }
  }
  const SettingOptions some({kWidth, kResample});
  EXPECT_NE(some.Find("width"), nullptr);
  EXPECT_NE(some.Find("no-resample"), nullptr);
  for (const char* name : {"max-fps", "fps", "windowed", "full-screen", "Width", "stop-sample-mode"}) {
    EXPECT_EQ(some.Find(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace rollimar
