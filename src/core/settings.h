// The saver's settings record, the table of its stored values, and the rules
// that turn stored texts into a record (defaults, limits, steps) and back.
// Storage itself sits behind SettingsStore; the Windows shell puts the
// registry behind it, tests an in-memory map.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rollimar {

struct TSaverSettings {
  int32_t FPS = 0;
  bool FullScreen = false;
  bool Resample = false;
  bool ShowFPS = false;
  bool StopSampleMode = false;
  int32_t Width = 0;
  int32_t Height = 0;  // always Width * 3 / 4, never stored
};

// One stored value: its name in the store, default and allowed set.
// Booleans are stored as integers 0/1 and have no limits or step.
struct StoredValue {
  std::string_view name;
  bool isBoolean;
  int32_t defaultValue;
  int32_t lowest;
  int32_t highest;
  int32_t step;

  // The options dialog's track bars run over positions 0..MaxPosition().
  constexpr int32_t MaxPosition() const { return (highest - lowest) / step; }
  constexpr int32_t ToPosition(int32_t value) const { return (value - lowest) / step; }
  constexpr int32_t FromPosition(int32_t position) const { return position * step + lowest; }
};

enum StoredIndex : std::size_t { kFPS, kFullScreen, kResample, kShowFPS, kStopSampleMode, kWidth };

// In reading and writing order.
inline constexpr std::array<StoredValue, 6> kStoredValues = {{
    {"FPS", false, 35, 20, 50, 5},
    {"FullScreen", true, 1, 0, 1, 1},
    {"Resample", true, 1, 0, 1, 1},
    {"ShowFPS", true, 0, 0, 1, 1},
    {"StopSampleMode", true, 0, 0, 1, 1},
    {"Width", false, 400, 160, 640, 80},
}};

// The record LoadSettings gives when nothing is stored.
TSaverSettings DefaultSettings();

// A number as LoadSettings keeps it: pulled to the nearest limit, then down
// to the step. Only for values that are not Booleans.
int32_t LimitStoredValue(const StoredValue& value, int32_t v);

// Frame height for a frame width: a 4:3 frame.
constexpr int32_t HeightForWidth(int32_t width) { return width * 3 / 4; }

// What the store found under one value name of the section.
struct StoredRead {
  enum class Kind {
    Missing,    // section or value absent
    Text,       // REG_SZ / REG_EXPAND_SZ with data; text up to the first NUL
    Empty,      // data of size 0, whatever its type
    OtherType,  // non-empty data of any other type
  };
  Kind kind = Kind::Missing;
  std::string text;  // UTF-8, only for Kind::Text
};

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // Throws SaverError with FetchErrorText when a value exists but cannot be fetched.
  virtual StoredRead Read(std::string_view name) = 0;
  // Stores text as a string value; throws SaverError with KeyCreateErrorText
  // or WriteErrorText on failure.
  virtual void Write(std::string_view name, std::string_view text) = 0;
};

// Reads the six values in table order. A value of the wrong type throws
// SaverError(TypeErrorText(name)); the fields read before it keep their new
// contents, the rest keep what the record held, and no limits are applied.
void LoadSettings(SettingsStore& store, TSaverSettings& settings);

// Writes the six values in table order as decimal texts ("0"/"1" for Booleans),
// without forcing them into the allowed sets. Errors pass to the caller; values
// written before the failure stay written.
void SaveSettings(SettingsStore& store, const TSaverSettings& settings);

}  // namespace rollimar
