// Registry store: reads in three steps (open the section, fetch the raw value
// of any size and type with RegQueryValueExW, classify it in the core), writes
// REG_SZ with RegSetValueExW. The folder key is opened with create on every
// call; the section is only opened for reading and created for writing.
#include "registry_store.h"

#include "handles.h"
#include "saver_error.h"
#include "names.h"
#include "texts.h"
#include "unicode.h"

#include <algorithm>
#include <vector>

namespace rollimar {

static_assert(registry_type::kNone == REG_NONE);
static_assert(registry_type::kSz == REG_SZ);
static_assert(registry_type::kExpandSz == REG_EXPAND_SZ);
static_assert(registry_type::kBinary == REG_BINARY);
static_assert(registry_type::kDword == REG_DWORD);
static_assert(registry_type::kDwordBigEndian == REG_DWORD_BIG_ENDIAN);
static_assert(registry_type::kLink == REG_LINK);
static_assert(registry_type::kMultiSz == REG_MULTI_SZ);
static_assert(registry_type::kResourceList == REG_RESOURCE_LIST);
static_assert(registry_type::kFullResourceDescriptor == REG_FULL_RESOURCE_DESCRIPTOR);
static_assert(registry_type::kResourceRequirementsList == REG_RESOURCE_REQUIREMENTS_LIST);
static_assert(registry_type::kQword == REG_QWORD);

namespace {

// Creating the section needs KEY_CREATE_SUB_KEY on the folder; opening it
// needs no right on the folder at all. Asking for no more than that keeps a
// read-only folder readable.
UniqueHKey OpenFolder(HKEY root, const std::wstring& folderKey) {
  UniqueHKey folder;
  if (::RegCreateKeyExW(root, folderKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_CREATE_SUB_KEY, nullptr,
                        folder.put(), nullptr) != ERROR_SUCCESS) {
    folder.reset();
  }
  return folder;
}

std::wstring SectionKey() { return ToWide(names::kSectionKey); }

// A folder that cannot be opened or created holds no values, and a missing
// section none either: every read then gives the default.
UniqueHKey OpenSectionForReading(HKEY root, const std::wstring& folderKey) {
  const UniqueHKey folder = OpenFolder(root, folderKey);
  UniqueHKey section;
  if (folder &&
      ::RegOpenKeyExW(folder.get(), SectionKey().c_str(), 0, KEY_QUERY_VALUE, section.put()) != ERROR_SUCCESS) {
    section.reset();
  }
  return section;
}

}  // namespace

std::optional<RegistryValue> QueryRegistryValue(HKEY key, std::string_view name) {
  const std::wstring valueName = ToWide(name);
  DWORD type = REG_NONE;
  DWORD size = 0;
  LSTATUS status = ::RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) throw SaverError(texts::FetchErrorText(name));

  // The value may grow between the size query and the fetch: ask again with
  // the size the failed fetch reports until the data fits.
  RegistryValue value;
  while (size != 0) {
    value.data.resize(size);
    DWORD fetched = size;
    status = ::RegQueryValueExW(key, valueName.c_str(), nullptr, &type, value.data.data(), &fetched);
    if (status == ERROR_SUCCESS) {
      value.data.resize(fetched);
      break;
    }
    if (status != ERROR_MORE_DATA) throw SaverError(texts::FetchErrorText(name));
    size = std::max<DWORD>(fetched, size * 2);
  }
  value.type = type;
  return value;
}

RegistryStore::RegistryStore() : RegistryStore(HKEY_CURRENT_USER, names::kFolderKey) {}

RegistryStore::RegistryStore(HKEY__* root, std::string_view folderKey) : root_(root), folderKey_(ToWide(folderKey)) {}

StoredRead RegistryStore::Read(std::string_view name) {
  const UniqueHKey section = OpenSectionForReading(root_, folderKey_);
  if (!section) return ClassifyRegistryValue(std::nullopt);
  return ClassifyRegistryValue(QueryRegistryValue(section.get(), name));
}

void RegistryStore::Write(std::string_view name, std::string_view text) {
  // A folder that cannot be opened or created leaves nowhere to put the
  // section: report it as the section that could not be created.
  const UniqueHKey folder = OpenFolder(root_, folderKey_);
  UniqueHKey section;
  if (!folder || ::RegCreateKeyExW(folder.get(), SectionKey().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE, nullptr, section.put(), nullptr) != ERROR_SUCCESS) {
    throw SaverError(texts::KeyCreateErrorText(names::kSectionKey));
  }

  // REG_SZ data counts its terminating NUL.
  const std::wstring wideText = ToWide(text);
  const auto bytes = static_cast<DWORD>((wideText.size() + 1) * sizeof(wchar_t));
  if (::RegSetValueExW(section.get(), ToWide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wideText.c_str()),
                       bytes) != ERROR_SUCCESS) {
    throw SaverError(texts::WriteErrorText(name));
  }
}

}  // namespace rollimar
