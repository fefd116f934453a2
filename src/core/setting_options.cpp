// The settings' command-line options. What a command line gives goes through
// LoadSettings from a store of the given texts, so it is read, limited and
// stepped by the very code that reads the stored values.
#include "setting_options.h"

#include <algorithm>
#include <utility>

#include "value_parse.h"

namespace rollimar {

namespace {

// The given values as a store holds texts; what was not given is missing.
class GivenValues final : public SettingsStore {
 public:
  // Keeps only a reference, so the map must outlive the store; Result builds both store and record
  // within one call while given_ stays unchanged.
  explicit GivenValues(const std::map<std::size_t, std::string>& given) : given_(given) {}

  // A setting that was not given comes back as Missing, which LoadSettings turns into the table's
  // default.
  StoredRead Read(std::string_view name) override {
    for (const auto& [setting, text] : given_) {
      if (kStoredValues[setting].name == name) return StoredRead{StoredRead::Kind::Text, text};
    }
    return StoredRead{};
  }
  void Write(std::string_view, std::string_view) override {}

 private:
  const std::map<std::size_t, std::string>& given_;
};

// The number test keeps switches out, so a Boolean setting falls back to its stored name; kFPS
// gives "--max-fps".
std::string OptionFor(std::size_t setting) {
  for (const SettingOption& option : kSettingOptions) {
    if (option.setting == setting && option.TakesNumber()) return "--" + std::string(option.name);
  }
  return std::string(kStoredValues[setting].name);
}

}  // namespace

// Both parts are views into `arg`, whose characters must outlive the result. "--width=400" gives
// "width" and "400", "--width=" an empty value rather than none.
std::optional<OptionWord> SplitOptionWord(std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '-') return std::nullopt;
  OptionWord word;
  word.name = arg.substr(arg.starts_with("--") ? 2 : 1);
  if (const auto equals = word.name.find('='); equals != std::string_view::npos) {
    // The value is cut first, because the next line shortens the name it is cut from.
    word.value = word.name.substr(equals + 1);
    word.name = word.name.substr(0, equals);
  }
  return word;
}

SettingValueError::SettingValueError(std::string_view option, std::string_view value)
    : std::runtime_error("option '" + std::string(option) + "': '" + std::string(value) + "' is not a number"),
      option_(option),
      value_(value) {}

SettingOptions::SettingOptions(std::initializer_list<std::size_t> settings) : settings_(settings) {}

SettingOptions::SettingOptions(std::vector<std::size_t> settings) : settings_(std::move(settings)) {}

const SettingOption* SettingOptions::Find(std::string_view name) const {
  for (const SettingOption& option : kSettingOptions) {
    if (option.name == name && std::ranges::find(settings_, option.setting) != settings_.end()) return &option;
  }
  return nullptr;
}

void SettingOptions::Take(const SettingOption& option, std::string_view value) {
  if (option.sets) {
    given_[option.setting] = std::to_string(*option.sets);
    return;
  }
  const std::optional<int32_t> number = ParseIntegerSaturated(value);
  if (!number) throw SettingValueError("--" + std::string(option.name), value);
  if (ParseInteger(value)) {
    given_[option.setting] = std::string(value);
    beyond_.erase(option.setting);
    return;
  }
  // Digits beyond 32 bits: the store would read no integer, but a command
  // line's number is limited however long it is. The store gets the nearest
  // 32-bit value; the note shows the digits as given.
  given_[option.setting] = std::to_string(*number);
  beyond_[option.setting] = std::string(value.substr(std::min(value.find_first_not_of(' '), value.size())));
}

TSaverSettings SettingOptions::Result(std::vector<std::string>& notes) const {
  TSaverSettings settings = DefaultSettings();
  GivenValues store(given_);
  LoadSettings(store, settings);
  for (const auto& [setting, text] : given_) {
    const StoredValue& value = kStoredValues[setting];
    if (value.isBoolean) continue;
    const int32_t asked = *ParseInteger(text);
    const int32_t taken = LimitStoredValue(value, asked);
    const auto beyond = beyond_.find(setting);
    if (taken != asked || beyond != beyond_.end()) {
      const std::string shown = beyond != beyond_.end() ? beyond->second : std::to_string(asked);
      notes.push_back(OptionFor(setting) + " " + shown + " taken as " + std::to_string(taken) + " (" +
                      std::to_string(value.lowest) + " to " + std::to_string(value.highest) + " in steps of " +
                      std::to_string(value.step) + ")");
    }
  }
  return settings;
}

}  // namespace rollimar
