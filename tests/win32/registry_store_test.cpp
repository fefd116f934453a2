// The registry store against the real registry of the Wine prefix: what only
// the real registry can show (missing keys, values of any size and type as
// the registry hands them over, the NUL written with each text, failed
// writes). The classification of values and the settings rules are the
// core's, tested natively. Each test works under its own throwaway key of
// HKEY_CURRENT_USER and removes it again; the one test of the real location
// puts back whatever was there before.
#include "registry_store.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "handles.h"
#include "saver_error.h"
#include "settings.h"
#include "texts.h"
#include "unicode.h"

namespace rollimar {
namespace {

const std::wstring kSection = L"ROLLIMAR Saver";

auto Fields(const TSaverSettings& s) {
  return std::tuple(s.FPS, s.FullScreen, s.Resample, s.ShowFPS, s.StopSampleMode, s.Width, s.Height);
}

// The first byteCount bytes of a wide text (which may hold NULs of its own).
std::vector<BYTE> Bytes(std::wstring_view text, std::size_t byteCount) {
  const auto* first = reinterpret_cast<const BYTE*>(text.data());
  return {first, first + byteCount};
}
std::vector<BYTE> Bytes(std::wstring_view text) { return Bytes(text, text.size() * sizeof(wchar_t)); }

bool KeyExists(HKEY root, const std::wstring& path) {
  UniqueHKey key;
  return ::RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, key.put()) == ERROR_SUCCESS;
}

struct RawValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

RawValue GetRaw(HKEY key, const std::wstring& name) {
  RawValue value;
  DWORD size = 0;
  EXPECT_EQ(::RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size), ERROR_SUCCESS) << ToUtf8(name);
  value.data.resize(size);
  EXPECT_EQ(::RegQueryValueExW(key, name.c_str(), nullptr, &value.type, value.data.data(), &size), ERROR_SUCCESS);
  return value;
}

class RegistryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    base_ = L"Software\\rollimar-tests\\" + std::to_wstring(::GetCurrentProcessId()) + L"-" + ToWide(test->name());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str());
  }
  void TearDown() override {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str());
    // Fails while another test program still has its key in there.
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\rollimar-tests");
  }

  std::wstring FolderPath() const { return base_ + L"\\tolm"; }
  std::wstring SectionPath() const { return FolderPath() + L"\\" + kSection; }
  RegistryStore Store() const { return RegistryStore(HKEY_CURRENT_USER, ToUtf8(FolderPath())); }

  UniqueHKey Section() const {
    UniqueHKey key;
    EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, SectionPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                key.put(), nullptr),
              ERROR_SUCCESS);
    return key;
  }

  void SetRaw(const std::wstring& name, DWORD type, const std::vector<BYTE>& data) const {
    ASSERT_EQ(::RegSetValueExW(Section().get(), name.c_str(), 0, type, data.empty() ? nullptr : data.data(),
                               static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
  }

  std::wstring base_;
};

TEST_F(RegistryStoreTest, MissingSectionGivesDefaultsAndCreatesOnlyTheFolder) {
  RegistryStore store = Store();
  TSaverSettings settings;
  LoadSettings(store, settings);

  EXPECT_EQ(Fields(settings), Fields(DefaultSettings()));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, FolderPath()));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, SectionPath()));
}

TEST_F(RegistryStoreTest, QueryGivesTypeAndBytesAsStored) {
  struct Case {
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
  };
  const std::wstring fortyFive = L"45";
  const std::vector<Case> cases = {
      {L"Sz", REG_SZ, Bytes(std::wstring(L"40", 3))},
      {L"NoNul", REG_SZ, Bytes(L"40")},
      {L"OddByteCount", REG_SZ, Bytes(fortyFive, 3)},
      {L"EmbeddedNul", REG_SZ,
       Bytes(std::wstring(L"4\0"
                          L"5",
                          3))},
      {L"EmptySz", REG_SZ, {}},
      {L"EmptyDword", REG_DWORD, {}},
      {L"Dword", REG_DWORD, {40, 0, 0, 0}},
      {L"Odd type", 0x12345, {1, 2, 3}},
  };
  for (const Case& c : cases) SetRaw(c.name, c.type, c.data);

  const UniqueHKey section = Section();
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.name));
    const std::optional<RegistryValue> value = QueryRegistryValue(section.get(), ToUtf8(c.name));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, c.type);
    // Wine adds the NUL that a string of whole characters was stored
    // without; Windows hands the bytes over as they were stored.
    std::vector<BYTE> withNul = c.data;
    withNul.insert(withNul.end(), {0, 0});
    const bool nulAdded = c.type == REG_SZ && c.data.size() % 2 == 0 && value->data == withNul;
    if (!nulAdded) {
      EXPECT_EQ(value->data, c.data);
    }
  }
  EXPECT_FALSE(QueryRegistryValue(section.get(), "Absent").has_value());
}

// The store reads through the core's classification.
TEST_F(RegistryStoreTest, ReadClassifiesWhatItFetched) {
  using Kind = StoredRead::Kind;
  SetRaw(L"Japanese", REG_SZ, Bytes(std::wstring(L"\u8a2d\u5b9a", 3)));
  SetRaw(L"EmptyDword", REG_DWORD, {});
  SetRaw(L"Dword", REG_DWORD, {40, 0, 0, 0});

  RegistryStore store = Store();
  const StoredRead japanese = store.Read("Japanese");
  EXPECT_EQ(japanese.kind, Kind::Text);
  EXPECT_EQ(japanese.text, "設定");
  EXPECT_EQ(store.Read("EmptyDword").kind, Kind::Empty);
  EXPECT_EQ(store.Read("Dword").kind, Kind::OtherType);
  EXPECT_EQ(store.Read("Absent").kind, Kind::Missing);
}

TEST_F(RegistryStoreTest, ReadsAMegabyteString) {
  std::wstring text(1 << 20, L'7');
  text.replace(0, 2, L"\u8a2d\u5b9a");
  SetRaw(L"FPS", REG_SZ, Bytes(std::wstring(text.c_str(), text.size() + 1)));

  const StoredRead read = Store().Read("FPS");
  ASSERT_EQ(read.kind, StoredRead::Kind::Text);
  EXPECT_EQ(read.text, ToUtf8(text));
}

TEST_F(RegistryStoreTest, SaveWritesSixStringsWithTheirNul) {
  const TSaverSettings settings{45, false, true, true, false, 640, 480};
  RegistryStore store = Store();
  SaveSettings(store, settings);

  const UniqueHKey section = Section();
  DWORD valueCount = 0;
  ASSERT_EQ(::RegQueryInfoKeyW(section.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &valueCount,
                               nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(valueCount, 6u);

  const std::vector<std::pair<std::wstring, std::wstring>> expected = {
      {L"FPS", L"45"},    {L"FullScreen", L"0"},     {L"Resample", L"1"},
      {L"ShowFPS", L"1"}, {L"StopSampleMode", L"0"}, {L"Width", L"640"},
  };
  for (const auto& [name, text] : expected) {
    SCOPED_TRACE(ToUtf8(name));
    const RawValue value = GetRaw(section.get(), name);
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
    // Length + 1 characters: the text and its NUL.
    EXPECT_EQ(value.data, Bytes(std::wstring(text.c_str(), text.size() + 1)));
  }
}

TEST_F(RegistryStoreTest, WriteFailuresNameTheKeyOrTheValue) {
  // A volatile folder cannot hold a section that is to last. (Its parent is
  // made first: keys created on the way would be volatile too.)
  UniqueHKey base;
  ASSERT_EQ(
      ::RegCreateKeyExW(HKEY_CURRENT_USER, base_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, base.put(), nullptr),
      ERROR_SUCCESS);
  UniqueHKey volatileFolder;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, FolderPath().c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, volatileFolder.put(), nullptr),
            ERROR_SUCCESS);
  try {
    Store().Write("FPS", "35");
    ADD_FAILURE() << "no key creation error";
  } catch (const SaverError& e) {
    EXPECT_EQ(e.what(), texts::KeyCreateErrorText("ROLLIMAR Saver"));
  }

  // Value names are limited to 16383 characters.
  const std::string longName(20000, 'F');
  RegistryStore plain(HKEY_CURRENT_USER, ToUtf8(base_ + L"\\plain"));
  try {
    plain.Write(longName, "35");
    ADD_FAILURE() << "no write error";
  } catch (const SaverError& e) {
    // Compared as a whole, but not printed whole when it differs.
    EXPECT_TRUE(e.what() == texts::WriteErrorText(longName)) << std::string_view(e.what()).substr(0, 80);
  }
}

// The real location, HKEY_CURRENT_USER\Software\tolm\ROLLIMAR Saver. A section
// already there (from another test of the same prefix) is kept aside and put
// back afterwards.
class DefaultLocationTest : public ::testing::Test {
 protected:
  const std::wstring folder_ = L"Software\\tolm";
  const std::wstring section_ = L"Software\\tolm\\ROLLIMAR Saver";
  const std::wstring backup_ = L"Software\\rollimar-tests\\backup-" + std::to_wstring(::GetCurrentProcessId());

  void SetUp() override {
    folderExisted_ = KeyExists(HKEY_CURRENT_USER, folder_);
    sectionExisted_ = KeyExists(HKEY_CURRENT_USER, section_);
    if (sectionExisted_) {
      Copy(section_, backup_);
      ASSERT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, section_.c_str()), ERROR_SUCCESS);
    }
  }
  void TearDown() override {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, section_.c_str());
    if (sectionExisted_) {
      Copy(backup_, section_);
      ::RegDeleteTreeW(HKEY_CURRENT_USER, backup_.c_str());
      ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\rollimar-tests");
    } else if (!folderExisted_) {
      ::RegDeleteKeyW(HKEY_CURRENT_USER, folder_.c_str());
    }
  }

  static void Copy(const std::wstring& from, const std::wstring& to) {
    UniqueHKey source;
    UniqueHKey target;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, from.c_str(), 0, KEY_READ, source.put()), ERROR_SUCCESS);
    ASSERT_EQ(
        ::RegCreateKeyExW(HKEY_CURRENT_USER, to.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, target.put(), nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(::RegCopyTreeW(source.get(), nullptr, target.get()), ERROR_SUCCESS);
  }

  bool folderExisted_ = false;
  bool sectionExisted_ = false;
};

TEST_F(DefaultLocationTest, StoresUnderSoftwareTolm) {
  RegistryStore store;
  TSaverSettings settings = DefaultSettings();
  settings.Width = 560;
  SaveSettings(store, settings);

  UniqueHKey section;
  ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, section_.c_str(), 0, KEY_QUERY_VALUE, section.put()), ERROR_SUCCESS);
  EXPECT_EQ(GetRaw(section.get(), L"Width").data, Bytes(std::wstring(L"560", 4)));

  TSaverSettings loaded;
  LoadSettings(store, loaded);
  EXPECT_EQ(loaded.Width, 560);
}

}  // namespace
}  // namespace rollimar
