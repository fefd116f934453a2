// Loading and saving the settings record through a SettingsStore. Both walk
// kStoredValues, so names, order, defaults, limits and steps live in one table.
#include "settings.h"

#include "saver_error.h"
#include "texts.h"
#include "value_parse.h"

namespace rollimar {

namespace {

// The field of the record that a stored value fills (Booleans as 0/1).
int32_t GetStoredField(const TSaverSettings& settings, std::size_t index) {
  switch (index) {
    case kFPS: return settings.FPS;
    case kFullScreen: return settings.FullScreen ? 1 : 0;
    case kResample: return settings.Resample ? 1 : 0;
    case kShowFPS: return settings.ShowFPS ? 1 : 0;
    case kStopSampleMode: return settings.StopSampleMode ? 1 : 0;
    case kWidth: return settings.Width;
  }
  return 0;
}

void SetStoredField(TSaverSettings& settings, std::size_t index, int32_t value) {
  switch (index) {
    case kFPS: settings.FPS = value; break;
    case kFullScreen: settings.FullScreen = value != 0; break;
    case kResample: settings.Resample = value != 0; break;
    case kShowFPS: settings.ShowFPS = value != 0; break;
    case kStopSampleMode: settings.StopSampleMode = value != 0; break;
    case kWidth: settings.Width = value; break;
  }
}

}  // namespace

TSaverSettings DefaultSettings() {
  TSaverSettings settings;
  for (std::size_t i = 0; i < kStoredValues.size(); ++i) SetStoredField(settings, i, kStoredValues[i].defaultValue);
  settings.Height = HeightForWidth(settings.Width);
  return settings;
}

namespace {

// One value as stored: missing or unparsable text gives the default, empty
// data of any type reads as the empty text (and so as the default too).
int32_t ReadStoredValue(SettingsStore& store, const StoredValue& value) {
  const StoredRead read = store.Read(value.name);
  switch (read.kind) {
    case StoredRead::Kind::Missing: return value.defaultValue;
    case StoredRead::Kind::Empty: return ParseIntegerOr("", value.defaultValue);
    case StoredRead::Kind::Text: return ParseIntegerOr(read.text, value.defaultValue);
    case StoredRead::Kind::OtherType: break;
  }
  throw SaverError(texts::TypeErrorText(value.name));
}

}  // namespace

// The value is positive once limited, so truncating division gives the
// multiple of the step below it.
int32_t LimitStoredValue(const StoredValue& value, int32_t v) {
  if (v < value.lowest) {
    v = value.lowest;
  } else if (v > value.highest) {
    v = value.highest;
  }
  return v / value.step * value.step;
}

void LoadSettings(SettingsStore& store, TSaverSettings& settings) {
  // Each field is set as soon as its value is read, so an error leaves the
  // fields before it with their new contents and the rest as they were.
  for (std::size_t i = 0; i < kStoredValues.size(); ++i) {
    SetStoredField(settings, i, ReadStoredValue(store, kStoredValues[i]));
  }
  for (std::size_t i = 0; i < kStoredValues.size(); ++i) {
    const StoredValue& value = kStoredValues[i];
    if (!value.isBoolean) SetStoredField(settings, i, LimitStoredValue(value, GetStoredField(settings, i)));
  }
  settings.Height = HeightForWidth(settings.Width);
}

void SaveSettings(SettingsStore& store, const TSaverSettings& settings) {
  for (std::size_t i = 0; i < kStoredValues.size(); ++i) {
    store.Write(kStoredValues[i].name, std::to_string(GetStoredField(settings, i)));
  }
}

}  // namespace rollimar
