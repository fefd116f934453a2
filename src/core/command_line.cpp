// The one command-line grammar: option words, their values, the settings'
// options and the program's own, in the order they are given.
#include "command_line.h"

#include <algorithm>
#include <utility>

namespace rollimar {

// The entries of own are copied, but each name is still a view, so the characters behind it must
// outlive this object.
CommandLine::CommandLine(std::initializer_list<std::size_t> settings, std::span<const OwnOption> own, Describe describe)
    : settingIndexes_(settings), own_(own.begin(), own.end()), describe_(std::move(describe)) {}

ParsedCommandLine CommandLine::Parse(std::span<const char* const> args, const TakeOwn& take) const {
  // The views point at the caller's strings; the explicit span type below selects the other
  // overload.
  const std::vector<std::string_view> views(args.begin(), args.end());
  return Parse(std::span<const std::string_view>(views), take);
}

ParsedCommandLine CommandLine::Parse(std::span<const std::string_view> args, const TakeOwn& take) const {
  SettingOptions settings(settingIndexes_);
  // Leaves only by exception, either this UsageError or one that describe_ throws itself, so the
  // code after a call may rely on the checked condition, as word-> does below.
  const auto fail = [&](UsageFault fault, std::string_view argument, std::string_view name,
                        std::string_view value = {}) {
    throw UsageError(describe_(UsageProblem{fault, argument, name, value}));
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const std::optional<OptionWord> word = SplitOptionWord(arg);
    if (!word) fail(UsageFault::NotAnOption, arg, {});
    const std::string_view name = word->name;
    // Call at most once per option: without an '=' value it moves i on, so the loop skips the
    // argument used. For "--width 5" at i = 0 it returns args[1] and leaves i at 1. The next
    // argument is taken even if it starts with a dash.
    const auto value = [&]() -> std::string_view {
      if (word->value) return *word->value;
      if (i + 1 >= args.size()) fail(UsageFault::NeedsValue, arg, name);
      return args[++i];
    };
    const auto noValue = [&] {
      if (word->value) fail(UsageFault::TakesNoValue, arg, name, *word->value);
    };

    const auto own = std::ranges::find(own_, name, &OwnOption::name);
    if (own != own_.end()) {
      if (own->takesValue) {
        take(name, value(), settings);
      } else {
        noValue();
        take(name, {}, settings);
      }
    } else if (const SettingOption* setting = settings.Find(name)) {
      if (setting->TakesNumber()) {
        // Fetched outside the try so that the handler can still quote the text.
        const std::string_view text = value();
        try {
          settings.Take(*setting, text);
        } catch (const SettingValueError&) {
          fail(UsageFault::NotANumber, arg, name, text);
        }
      } else {
        noValue();
        settings.Take(*setting);
      }
    } else {
      fail(UsageFault::Unknown, arg, name);
    }
  }
  // Reached only when every argument was accepted; Result also receives parsed.notes.
  ParsedCommandLine parsed;
  parsed.settings = settings.Result(parsed.notes);
  return parsed;
}

}  // namespace rollimar
