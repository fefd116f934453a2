// The saver's settings as command-line options, spelled the same in every
// program that takes them: `--max-fps N`, `--width W` and the switches
// `--full-screen`/`--windowed`, `--resample`/`--no-resample` and `--fps`.
// Numbers are read, limited and stepped exactly as stored values are, and a
// value that had to be changed so is reported in a one-line note.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "settings.h"

namespace rollimar {

// One argument read as an option: "--name" or "-name", either of them with
// "=value" behind the name.
struct OptionWord {
  std::string_view name;                  // without the dashes
  std::optional<std::string_view> value;  // the text after the first '='
};

// The option in an argument, or nothing for an argument that is not one (it
// does not start with '-', or it is "-" alone).
std::optional<OptionWord> SplitOptionWord(std::string_view arg);

// One command-line option of a stored setting.
struct SettingOption {
  std::string_view name;        // as written after the dashes
  std::size_t setting;          // its entry in kStoredValues
  std::optional<int32_t> sets;  // a switch: the value it gives; nothing: takes a number

  constexpr bool TakesNumber() const { return !sets.has_value(); }
};

inline constexpr std::array<SettingOption, 7> kSettingOptions = {{
    {"max-fps", kFPS, std::nullopt},
    {"width", kWidth, std::nullopt},
    {"full-screen", kFullScreen, 1},
    {"windowed", kFullScreen, 0},
    {"resample", kResample, 1},
    {"no-resample", kResample, 0},
    {"fps", kShowFPS, 1},
}};

// A number option's value that is not an integer as the store reads them.
class SettingValueError : public std::runtime_error {
 public:
  SettingValueError(std::string_view option, std::string_view value);
  const std::string& Option() const { return option_; }  // "--width"
  const std::string& Value() const { return value_; }

 private:
  std::string option_;
  std::string value_;
};

// The settings one command line gives, taken option by option; the last of
// several options for one setting wins.
class SettingOptions {
 public:
  // `settings`: the entries of kStoredValues this program takes options for.
  explicit SettingOptions(std::initializer_list<std::size_t> settings);
  explicit SettingOptions(std::vector<std::size_t> settings);

  // The option of this name if it belongs to a setting this program takes.
  const SettingOption* Find(std::string_view name) const;

  // Takes a switch, or a number option with its value text. Throws
  // SettingValueError when the text is no integer; decimal digits beyond 32
  // bits are an integer, limited like any other.
  void Take(const SettingOption& option, std::string_view value = {});

  // The record: each given value limited and stepped like a stored one, the
  // rest the stored defaults. One note per given number that was changed.
  TSaverSettings Result(std::vector<std::string>& notes) const;

 private:
  std::vector<std::size_t> settings_;
  // The given values by setting, as the store would hold them.
  std::map<std::size_t, std::string> given_;
  // The digits of given numbers beyond 32 bits, for their notes.
  std::map<std::size_t, std::string> beyond_;
};

}  // namespace rollimar
