// Registry store: reads values of any size and type with RegQueryValueExW,
// writes REG_SZ with RegSetValueExW. The folder key is opened with create on
// every call; the section is only opened for reading and created for writing.
#include "registry_store.h"

#include "handles.h"
#include "saver_error.h"
#include "texts.h"
#include "unicode.h"

#include <algorithm>
#include <vector>

namespace rollimar {

namespace {

// Creating the section needs KEY_CREATE_SUB_KEY on the folder; opening it
// needs no right on the folder at all. Asking for no more than that keeps a
// read-only folder readable.
UniqueHKey OpenFolder(HKEY root, const std::wstring& folderKey) {
  UniqueHKey folder;
  if (::RegCreateKeyExW(root, folderKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_CREATE_SUB_KEY, nullptr, folder.put(), nullptr) != ERROR_SUCCESS) {
    folder.reset();
  }
  return folder;
}

std::wstring SectionKey() { return ToWide(texts::kSectionKey); }

// The text of REG_SZ data: up to the first NUL, or all of it when there is
// none; a trailing odd byte is not part of any character.
std::string TextOf(const std::vector<BYTE>& data) {
  std::wstring text(data.size() / sizeof(wchar_t), L'\0');
  std::copy_n(data.data(), text.size() * sizeof(wchar_t), reinterpret_cast<BYTE*>(text.data()));
  text.resize(std::min(text.size(), text.find(L'\0')));
  return ToUtf8(text);
}

}  // namespace

RegistryStore::RegistryStore() : RegistryStore(HKEY_CURRENT_USER, texts::kFolderKey) {}

RegistryStore::RegistryStore(HKEY__* root, std::string_view folderKey)
    : root_(root), folderKey_(ToWide(folderKey)) {}

StoredRead RegistryStore::Read(std::string_view name) {
  // A folder that cannot be opened or created holds no values: every read
  // gives the default, as a missing section does.
  const UniqueHKey folder = OpenFolder(root_, folderKey_);
  if (!folder) return {};
  UniqueHKey section;
  if (::RegOpenKeyExW(folder.get(), SectionKey().c_str(), 0, KEY_QUERY_VALUE, section.put()) !=
      ERROR_SUCCESS) {
    return {};
  }

  const std::wstring valueName = ToWide(name);
  DWORD type = REG_NONE;
  DWORD size = 0;
  LSTATUS status = ::RegQueryValueExW(section.get(), valueName.c_str(), nullptr, &type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return {};
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) throw SaverError(texts::FetchErrorText(name));

  // The value may grow between the size query and the fetch: ask again with
  // the size the failed fetch reports until the data fits.
  std::vector<BYTE> data;
  while (size != 0) {
    data.resize(size);
    DWORD fetched = size;
    status = ::RegQueryValueExW(section.get(), valueName.c_str(), nullptr, &type, data.data(), &fetched);
    if (status == ERROR_SUCCESS) {
      data.resize(fetched);
      break;
    }
    if (status != ERROR_MORE_DATA) throw SaverError(texts::FetchErrorText(name));
    size = std::max<DWORD>(fetched, size * 2);
  }

  if (data.empty()) return {StoredRead::Kind::Empty, {}};
  if (type != REG_SZ && type != REG_EXPAND_SZ) return {StoredRead::Kind::OtherType, {}};
  return {StoredRead::Kind::Text, TextOf(data)};
}

void RegistryStore::Write(std::string_view name, std::string_view text) {
  // A folder that cannot be opened or created leaves nowhere to put the
  // section: report it as the section that could not be created.
  const UniqueHKey folder = OpenFolder(root_, folderKey_);
  UniqueHKey section;
  if (!folder || ::RegCreateKeyExW(folder.get(), SectionKey().c_str(), 0, nullptr,
                                   REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, section.put(),
                                   nullptr) != ERROR_SUCCESS) {
    throw SaverError(texts::KeyCreateErrorText(texts::kSectionKey));
  }

  // REG_SZ data counts its terminating NUL.
  const std::wstring wideText = ToWide(text);
  const auto bytes = static_cast<DWORD>((wideText.size() + 1) * sizeof(wchar_t));
  if (::RegSetValueExW(section.get(), ToWide(name).c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(wideText.c_str()), bytes) != ERROR_SUCCESS) {
    throw SaverError(texts::WriteErrorText(name));
  }
}

}  // namespace rollimar
