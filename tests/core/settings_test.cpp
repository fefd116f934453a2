// Loading and saving the settings record over the in-memory store: the
// reading rules, limits and steps, the error texts with their partial update,
// the write order and texts, and the round trip over every allowed record.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "memory_store.h"
#include "saver_error.h"
#include "settings.h"

namespace rollimar {
namespace {

// The seven fields in record order, so whole records compare in one go.
std::array<int32_t, 7> Fields(const TSaverSettings& s) {
  // Positions 0 to 5 must match kFPS to kWidth, because the tests use one index for both this
  // array and kStoredValues. Position 6 is Height, which has no stored value. The switches widen
  // to 0 or 1.
  return {s.FPS, s.FullScreen, s.Resample, s.ShowFPS, s.StopSampleMode, s.Width, s.Height};
}

// A record no load or default would produce, to see which fields a load set.
TSaverSettings Garbage() {
  TSaverSettings s;
  // Each switch here is the opposite of its default and of what StoreWithAllValues holds, so a
  // field that a load skipped can't pass for a loaded one.
  s.FPS = 999;
  s.FullScreen = false;
  s.Resample = false;
  s.ShowFPS = true;
  s.StopSampleMode = true;
  s.Width = 12345;
  s.Height = 777;
  return s;
}

// Starting from Garbage() means that a match with the defaults proves the load assigned all seven
// fields, Height included. Errors are not caught here, so a load that throws fails the test.
TSaverSettings Load(MemoryStore& store) {
  TSaverSettings settings = Garbage();
  LoadSettings(store, settings);
  return settings;
}

// The message of the SaverError that f throws, or "" when it throws none.
template <typename F>
std::string ErrorOf(F&& f) {
  // Only SaverError is turned into text; an exception of another type passes through and fails the
  // calling test.
  try {
    f();
  } catch (const SaverError& error) {
    return error.what();
  }
  return "";
}

const std::array<int32_t, 7> kDefaults = {35, true, true, false, false, 400, 300};

TEST(LoadSettings, NothingStoredGivesTheDefaults) {
  MemoryStore store;
  EXPECT_EQ(Fields(Load(store)), kDefaults);
  EXPECT_EQ(Fields(DefaultSettings()), kDefaults);

  // A "Height" value is never read, whatever it holds.
  store.SetOtherType("Height");
  // An entry of the wrong type makes a load throw if it is read, so getting the defaults back
  // shows that Height was left alone.
  EXPECT_EQ(Fields(Load(store)), kDefaults);
}

TEST(LoadSettings, EmptyDataOfAnyKindReadsAsTheDefault) {
  MemoryStore emptyData;
  MemoryStore emptyText;
  for (const StoredValue& value : kStoredValues) {
    emptyData.SetEmpty(value.name);
    emptyText.SetText(value.name, "");
  }
  EXPECT_EQ(Fields(Load(emptyData)), kDefaults);
  EXPECT_EQ(Fields(Load(emptyText)), kDefaults);
}

// The index picks both the stored name and the position in Fields(); value is what the field
// should hold after limits and steps.
struct ReadCase {
  std::size_t index;
  std::string text;
  int32_t value;
};

TEST(LoadSettings, ReadsLimitsAndStepsEachValue) {
  // Numbers are first held to the range, then rounded down to a step counted from the lowest
  // value: 49 gives 20 + 29 / 5 * 5 = 45, and 399 gives 160 + 239 / 80 * 80 = 320. "$FFFFFFFF"
  // reads as -1 and so ends at the lowest value, while 2147483648 does not fit 32 bits and falls
  // back to the default, as does text with a trailing space.
  const ReadCase cases[] = {
      {kFPS, "49", 45},
      {kFPS, "-3", 20},
      {kFPS, "abc", 35},
      {kFPS, " 40", 40},
      {kFPS, "40 ", 35},
      {kFPS, "$28", 40},
      {kFPS, "19", 20},
      {kFPS, "20", 20},
      {kFPS, "37", 35},
      {kFPS, "50", 50},
      {kFPS, "51", 50},
      {kFPS, "$FFFFFFFF", 20},
      {kFPS, "2147483648", 35},
      {kWidth, "159", 160},
      {kWidth, "399", 320},
      {kWidth, "639", 560},
      {kWidth, "640", 640},
      {kWidth, "700", 640},
      {kWidth, "-2147483648", 160},
      {kWidth, "x", 400},
  };
  for (const ReadCase& c : cases) {
    MemoryStore store;
    store.SetText(kStoredValues[c.index].name, c.text);
    std::array<int32_t, 7> expected = kDefaults;
    expected[c.index] = c.value;
    // Height follows the width kept, not the text stored: "399" becomes width 320 and so height
    // 240. In the FPS cases the width stays at 400, hence 300.
    expected[6] = c.index == kWidth ? c.value * 3 / 4 : 300;
    EXPECT_EQ(Fields(Load(store)), expected) << kStoredValues[c.index].name << " \"" << c.text << '"';
  }
}

TEST(LoadSettings, BooleansAreTrueWhenTheIntegerIsNotZero) {
  // This walk needs the four switches to sit next to each other in kStoredValues.
  for (std::size_t index = kFullScreen; index <= kStopSampleMode; ++index) {
    const int32_t byDefault = kStoredValues[index].defaultValue;
    const std::pair<std::string, int32_t> cases[] = {
        {"1", 1}, {"2", 1}, {"-1", 1}, {"$10", 1}, {"0", 0}, {" 0", 0}, {"yes", byDefault}, {"1 ", byDefault},
    };
    for (const auto& [text, value] : cases) {
      MemoryStore store;
      store.SetText(kStoredValues[index].name, text);
      std::array<int32_t, 7> expected = kDefaults;
      expected[index] = value;
      EXPECT_EQ(Fields(Load(store)), expected) << kStoredValues[index].name << " \"" << text << '"';
    }
  }
}

// Values that all differ from Garbage(), FPS and Width outside their steps so
// that a limit applied after an error would show.
MemoryStore StoreWithAllValues() {
  MemoryStore store;
  store.SetText("FPS", "49");
  store.SetText("FullScreen", "1");
  store.SetText("Resample", "1");
  store.SetText("ShowFPS", "0");
  store.SetText("StopSampleMode", "0");
  store.SetText("Width", "399");
  return store;
}

TEST(LoadSettings, WrongTypeKeepsEarlierFieldsNewAndTheRestOld) {
  // FPS and Width are expected as stored, 49 and 399, not as 45 and 320, since limits and steps
  // come only after all six values have been read.
  const std::array<int32_t, 6> readValues = {49, true, true, false, false, 399};
  const std::array<int32_t, 7> old = Fields(Garbage());
  for (std::size_t bad = 0; bad < kStoredValues.size(); ++bad) {
    MemoryStore store = StoreWithAllValues();
    store.SetOtherType(kStoredValues[bad].name);
    TSaverSettings settings = Garbage();
    std::string message = "'";
    message += kStoredValues[bad].name;
    message += "' のデータ型が不正です";
    EXPECT_EQ(ErrorOf([&] { LoadSettings(store, settings); }), message);
    std::array<int32_t, 7> expected = old;  // Height stays as it was
    // With the first value bad nothing changes; with Width bad, the five fields before it are new
    // while Width keeps 12345.
    for (std::size_t i = 0; i < bad; ++i) expected[i] = readValues[i];
    EXPECT_EQ(Fields(settings), expected) << kStoredValues[bad].name;
  }
}

TEST(LoadSettings, FailedFetchIsReportedLikeTheTypeError) {
  MemoryStore store = StoreWithAllValues();
  store.FailReadOf("Resample");
  TSaverSettings settings = Garbage();
  EXPECT_EQ(ErrorOf([&] { LoadSettings(store, settings); }), "'Resample' の取得に失敗しました");
  std::array<int32_t, 7> expected = Fields(Garbage());
  expected[kFPS] = 49;
  expected[kFullScreen] = true;
  EXPECT_EQ(Fields(settings), expected);
}

TEST(SaveSettings, WritesSixDecimalTextsInOrderWithoutLimits) {
  TSaverSettings settings;
  settings.FPS = 35;
  settings.FullScreen = true;
  settings.Resample = false;
  settings.ShowFPS = true;
  settings.StopSampleMode = false;
  settings.Width = 480;
  // A height that does not belong to width 480, which would give 360; it must appear in none of
  // the writes.
  settings.Height = 123;
  MemoryStore store;
  SaveSettings(store, settings);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"FPS", "35"},    {"FullScreen", "1"},     {"Resample", "0"},
      {"ShowFPS", "1"}, {"StopSampleMode", "0"}, {"Width", "480"},
  };
  EXPECT_EQ(store.Writes(), expected);

  // Both numbers lie outside the ranges a load allows, so writing them unchanged shows that only
  // loading applies limits.
  settings.FPS = -7;
  settings.Width = 2147483647;
  MemoryStore unlimited;
  SaveSettings(unlimited, settings);
  EXPECT_EQ(unlimited.Writes().front(), (std::pair<std::string, std::string>{"FPS", "-7"}));
  EXPECT_EQ(unlimited.Writes().back(), (std::pair<std::string, std::string>{"Width", "2147483647"}));
}

TEST(SaveSettings, FailedWriteKeepsTheEarlierWrites) {
  MemoryStore store;
  store.FailWriteOf("ShowFPS", MemoryStore::WriteFailure::SetValue);
  EXPECT_EQ(ErrorOf([&] { SaveSettings(store, DefaultSettings()); }), "'ShowFPS' の設定に失敗しました");
  // FPS, FullScreen and Resample were written before the failure. Width, which comes after
  // ShowFPS, must be missing too, as the save stops at the first error.
  ASSERT_EQ(store.Writes().size(), 3u);
  EXPECT_EQ(store.Entry("Resample").kind, StoredRead::Kind::Text);
  EXPECT_EQ(store.Entry("ShowFPS").kind, StoredRead::Kind::Missing);
  EXPECT_EQ(store.Entry("Width").kind, StoredRead::Kind::Missing);

  MemoryStore noSection;
  // A key that can't be created is reported by the key's name instead of the value's, and failing
  // at the first value leaves nothing written.
  noSection.FailWriteOf("FPS", MemoryStore::WriteFailure::KeyCreate);
  EXPECT_EQ(ErrorOf([&] { SaveSettings(noSection, DefaultSettings()); }), "キー ROLLIMAR Saver の作成に失敗しました");
  EXPECT_TRUE(noSection.Writes().empty());
}

TEST(SaveSettings, LoadGivesBackEveryAllowedRecord) {
  const StoredValue& fps = kStoredValues[kFPS];
  const StoredValue& width = kStoredValues[kWidth];
  int records = 0;
  for (int32_t f = fps.lowest; f <= fps.highest; f += fps.step) {
    for (int32_t w = width.lowest; w <= width.highest; w += width.step) {
      // The four low bits run through all 16 combinations of the switches; a masked result such as
      // 8 counts as true once held in a bool.
      for (int flags = 0; flags < 16; ++flags) {
        TSaverSettings saved;
        saved.FPS = f;
        saved.FullScreen = flags & 1;
        saved.Resample = flags & 2;
        saved.ShowFPS = flags & 4;
        saved.StopSampleMode = flags & 8;
        saved.Width = w;
        // Height is not saved, so the round trip holds only if the load derives it from Width just
        // as HeightForWidth does.
        saved.Height = HeightForWidth(w);
        MemoryStore store;
        SaveSettings(store, saved);
        ASSERT_EQ(Fields(Load(store)), Fields(saved)) << f << " " << w << " " << flags;
        ++records;
      }
    }
  }
  // Guards against loops that run too few times: FPS 20 to 50 by 5 and Width 160 to 640 by 80 give
  // seven values each, 784 records in all.
  EXPECT_EQ(records, 7 * 7 * 16);
}

}  // namespace
}  // namespace rollimar
