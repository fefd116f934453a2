// The settings store over the registry: the section "ROLLIMAR Saver" under
// HKEY_CURRENT_USER\Software\tolm, values as REG_SZ texts. No <windows.h>
// here; HKEY is the same opaque pointer type the Windows headers declare.
#pragma once

#include "registry_value.h"
#include "settings.h"

#include <optional>
#include <string>
#include <string_view>

struct HKEY__;

namespace rollimar {

// The value `name` of an open key exactly as the registry holds it, of any
// type and size; nothing when it does not exist. Throws SaverError with
// FetchErrorText when it exists but cannot be fetched.
std::optional<RegistryValue> QueryRegistryValue(HKEY__* key, std::string_view name);

class RegistryStore : public SettingsStore {
 public:
  // HKEY_CURRENT_USER\Software\tolm.
  RegistryStore();
  // Another root and folder (relative to the root, UTF-8), for tests.
  RegistryStore(HKEY__* root, std::string_view folderKey);

  // Opens the section, fetches the raw value, classifies it.
  StoredRead Read(std::string_view name) override;
  void Write(std::string_view name, std::string_view text) override;

 private:
  HKEY__* root_;
  std::wstring folderKey_;
};

}  // namespace rollimar
