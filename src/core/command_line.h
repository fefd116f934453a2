// The one command-line grammar of every program that takes the saver's
// settings as options: option words with one or two dashes, a value after
// '=' or in the next argument, the settings read, limited and stepped like
// stored values (setting_options.h), and the program's own options handed
// back in order. Each program gives its own options and the texts of its
// usage errors; the grammar and the settings' rule are this file's.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "setting_options.h"
#include "settings.h"

namespace rollimar {

// A command line that cannot be used. The message is the program's own,
// whole text for it; the program prints it and ends with its usage exit code.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What is wrong with one argument.
enum class UsageFault {
  NotAnOption,   // an argument that is no option word ("x", "-")
  Unknown,       // an option word this program does not take
  NeedsValue,    // an option that takes a value, last on the line
  TakesNoValue,  // "--switch=value"
  NotANumber,    // a setting's number option whose value is no integer
};

// The offending argument of a fault, for the program's message.
struct UsageProblem {
  UsageFault fault;
  std::string_view argument;  // as written ("--width=x", "-root")
  std::string_view name;      // the option's name without dashes ("width")
  std::string_view value;     // the value given, for NotANumber
};

// One option of the program's own (not a setting).
struct OwnOption {
  std::string_view name;  // without dashes
  bool takesValue = false;
};

struct ParsedCommandLine {
  // The settings this program takes options for: the given ones limited and
  // stepped like stored values, the rest the stored defaults.
  TSaverSettings settings;
  // One line for each given number that had to be limited or stepped.
  std::vector<std::string> notes;
};

class CommandLine {
 public:
  // Builds the message of a fault; it may not return (and usually throws a
  // UsageError of the program's wording).
  using Describe = std::function<std::string(const UsageProblem&)>;
  // Takes one of the program's own options with its value (empty for one
  // that takes none); it may throw UsageError for a value it cannot use,
  // and may give a setting through `settings` (an own option that stands
  // for a setting's switch).
  using TakeOwn = std::function<void(std::string_view name, std::string_view value, SettingOptions& settings)>;

  // `settings`: the entries of kStoredValues this program takes options for.
  // `own` is looked up before the settings, so a program may give a
  // setting's name a meaning of its own. `describe` words the faults.
  CommandLine(std::initializer_list<std::size_t> settings, std::span<const OwnOption> own, Describe describe);

  // Parses the arguments after the program name. Throws UsageError (with
  // describe's text) at the first argument that cannot be used.
  ParsedCommandLine Parse(std::span<const std::string_view> args, const TakeOwn& take) const;
  ParsedCommandLine Parse(std::span<const char* const> args, const TakeOwn& take) const;

 private:
  std::vector<std::size_t> settingIndexes_;
  std::vector<OwnOption> own_;
  Describe describe_;
};

}  // namespace rollimar
