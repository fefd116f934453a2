// Fuzz target: LoadSettings over a store whose six values are fuzzed in kind,
// size and bytes, with an optional failing fetch. Loading either succeeds with
// every invariant of the record holding, or throws the right error for the
// right value with the partial update; a loaded record survives a save and a
// load unchanged.
//
// Input: a prelude (failing value index, the record's previous contents) and
// six value records, each a kind byte and the value's data bytes as the
// registry would hold them (embedded NULs, no final NUL), optionally with a
// unit repeated up to a few megabytes in the middle.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "memory_store.h"
#include "reference_integer.h"
#include "saver_error.h"
#include "settings.h"
#include "texts.h"

namespace rollimar {
namespace {

constexpr std::size_t kMaxData = 4u << 20;

// The stored values as the settings rules list them, written out here rather
// than taken from the core's table so that a slip in the table shows.
struct Expected {
  std::string_view name;
  bool isBoolean;
  int32_t defaultValue;
  std::array<int32_t, 7> allowed;  // unused for Booleans
};
constexpr std::array<Expected, 6> kValues = {{
    {"FPS", false, 35, {20, 25, 30, 35, 40, 45, 50}},
    {"FullScreen", true, 1, {}},
    {"Resample", true, 1, {}},
    {"ShowFPS", true, 0, {}},
    {"StopSampleMode", true, 0, {}},
    {"Width", false, 400, {160, 240, 320, 400, 480, 560, 640}},
}};

enum class Kind { Missing, Text, Empty, OtherType };

struct FuzzedValue {
  Kind kind;
  std::string data;  // the raw registry data
};

// Kind byte: bits 0-1 the kind; bit 2 a long value: head, unit, a 3-byte
// repeat count, tail. Otherwise one length byte and the data.
FuzzedValue ReadValue(fuzz::FuzzInput& input) {
  const uint8_t kindByte = input.Byte();
  FuzzedValue value{static_cast<Kind>(kindByte & 3u), {}};
  value.data = input.Bytes(input.Byte());
  if (kindByte & 4u) {
    const std::string unit = input.Bytes(input.Byte());
    std::size_t repeats = input.Byte();
    repeats |= static_cast<std::size_t>(input.Byte()) << 8;
    repeats |= static_cast<std::size_t>(input.Byte()) << 16;
    if (!unit.empty()) repeats = std::min(repeats, kMaxData / unit.size());
    for (std::size_t i = 0; i < repeats && !unit.empty(); ++i) value.data += unit;
    value.data += input.Bytes(input.Byte());
  }
  return value;
}

// Puts the value in the store as the registry would report it: data of size 0
// is empty whatever its type.
void Store(MemoryStore& store, std::string_view name, const FuzzedValue& value) {
  if (value.kind == Kind::Missing) return;
  if (value.kind == Kind::Empty || value.data.empty()) {
    store.SetEmpty(name);
  } else if (value.kind == Kind::Text) {
    store.SetText(name, value.data);
  } else {
    store.SetOtherType(name);
  }
}

int32_t ReadAs(const FuzzedValue& value, int32_t defaultValue) {
  if (value.kind != Kind::Text) return defaultValue;
  const std::string_view data = value.data;
  return fuzz::ReferenceParseInteger(data.substr(0, data.find('\0'))).value_or(defaultValue);
}

// The largest allowed value not above the number pulled into the limits.
int32_t Limited(const Expected& value, int32_t number) {
  const int32_t pulled = std::clamp(number, value.allowed.front(), value.allowed.back());
  int32_t result = value.allowed.front();
  for (int32_t allowed : value.allowed) {
    if (allowed <= pulled) result = allowed;
  }
  return result;
}

std::array<int32_t, 6> Fields(const TSaverSettings& s) {
  return {s.FPS, s.FullScreen, s.Resample, s.ShowFPS, s.StopSampleMode, s.Width};
}

// The record with the six stored fields as given (Booleans true when not 0).
TSaverSettings Record(const std::array<int32_t, 6>& fields, int32_t height) {
  TSaverSettings s;
  s.FPS = fields[0];
  s.FullScreen = fields[1] != 0;
  s.Resample = fields[2] != 0;
  s.ShowFPS = fields[3] != 0;
  s.StopSampleMode = fields[4] != 0;
  s.Width = fields[5];
  s.Height = height;
  return s;
}

bool Same(const TSaverSettings& a, const TSaverSettings& b) { return Fields(a) == Fields(b) && a.Height == b.Height; }

std::string Describe(const TSaverSettings& s) {
  char text[160];
  std::snprintf(text, sizeof text, "FPS %d FullScreen %d Resample %d ShowFPS %d StopSampleMode %d Width %d Height %d",
                s.FPS, s.FullScreen, s.Resample, s.ShowFPS, s.StopSampleMode, s.Width, s.Height);
  return text;
}

void CheckInvariants(const TSaverSettings& s) {
  FUZZ_CHECK(s.FPS >= 20 && s.FPS <= 50 && s.FPS % 5 == 0, "FPS out of its set: %s", Describe(s).c_str());
  FUZZ_CHECK(s.Width >= 160 && s.Width <= 640 && s.Width % 80 == 0, "Width out of its set: %s", Describe(s).c_str());
  FUZZ_CHECK(s.Height == s.Width * 3 / 4, "Height not derived: %s", Describe(s).c_str());
}

// Saving writes the six values in order as "%d" texts; loading them again
// gives the record limited, whatever it held.
void CheckSaveThenLoad(const TSaverSettings& saved, const TSaverSettings& before) {
  MemoryStore store;
  SaveSettings(store, saved);
  const auto fields = Fields(saved);
  FUZZ_CHECK(store.Writes().size() == kValues.size(), "SaveSettings made %zu writes", store.Writes().size());
  std::array<int32_t, 6> expectedFields{};
  for (std::size_t i = 0; i < kValues.size(); ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", fields[i]);
    FUZZ_CHECK(store.Writes()[i].first == kValues[i].name && store.Writes()[i].second == text,
               "write %zu was %s = '%s'", i, store.Writes()[i].first.c_str(), store.Writes()[i].second.c_str());
    expectedFields[i] = kValues[i].isBoolean ? fields[i] : Limited(kValues[i], fields[i]);
  }
  const TSaverSettings expected = Record(expectedFields, expectedFields[5] * 3 / 4);

  TSaverSettings loaded = before;
  LoadSettings(store, loaded);
  FUZZ_CHECK(Same(loaded, expected), "save then load gave %s, expected %s", Describe(loaded).c_str(),
             Describe(expected).c_str());
}

void Run(fuzz::FuzzInput& input) {
  const uint8_t failing = input.Byte() % 8;  // 6 and 7: every fetch works
  TSaverSettings before;
  before.FPS = input.I32();
  before.Width = input.I32();
  before.Height = input.I32();
  const uint8_t flags = input.Byte();
  before.FullScreen = flags & 1;
  before.Resample = flags & 2;
  before.ShowFPS = flags & 4;
  before.StopSampleMode = flags & 8;

  std::array<FuzzedValue, 6> values;
  MemoryStore store;
  for (std::size_t i = 0; i < kValues.size(); ++i) {
    values[i] = ReadValue(input);
    Store(store, kValues[i].name, values[i]);
  }
  if (failing < kValues.size()) store.FailReadOf(kValues[failing].name);

  // The first value that cannot be read, and the message it must give.
  std::optional<std::size_t> bad;
  std::string message;
  for (std::size_t i = 0; i < kValues.size() && !bad; ++i) {
    if (i == failing) {
      bad = i;
      message = texts::FetchErrorText(kValues[i].name);
    } else if (values[i].kind == Kind::OtherType && !values[i].data.empty()) {
      bad = i;
      message = texts::TypeErrorText(kValues[i].name);
    }
  }

  TSaverSettings settings = before;
  try {
    LoadSettings(store, settings);
  } catch (const SaverError& error) {
    FUZZ_CHECK(bad.has_value(), "LoadSettings threw '%s' over a readable store", error.what());
    FUZZ_CHECK(message == error.what(), "LoadSettings threw '%s', expected '%s'", error.what(), message.c_str());
    std::array<int32_t, 6> fields = Fields(before);
    for (std::size_t i = 0; i < *bad; ++i) fields[i] = ReadAs(values[i], kValues[i].defaultValue);
    const TSaverSettings expected = Record(fields, before.Height);
    FUZZ_CHECK(Same(settings, expected), "partial update gave %s, expected %s", Describe(settings).c_str(),
               Describe(expected).c_str());
    return;
  }
  FUZZ_CHECK(!bad.has_value(), "LoadSettings did not throw '%s'", message.c_str());

  std::array<int32_t, 6> fields{};
  for (std::size_t i = 0; i < kValues.size(); ++i) {
    const int32_t read = ReadAs(values[i], kValues[i].defaultValue);
    fields[i] = kValues[i].isBoolean ? read : Limited(kValues[i], read);
  }
  const TSaverSettings expected = Record(fields, fields[5] * 3 / 4);
  FUZZ_CHECK(Same(settings, expected), "loaded %s, expected %s", Describe(settings).c_str(),
             Describe(expected).c_str());
  CheckInvariants(settings);

  CheckSaveThenLoad(settings, before);
  CheckSaveThenLoad(before, settings);
}

}  // namespace
}  // namespace rollimar

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  rollimar::fuzz::FuzzInput input(data, size);
  rollimar::Run(input);
  return 0;
}
