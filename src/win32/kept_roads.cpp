// The kept verdicts through RegGetValueW and RegSetKeyValueW; every failure
// reads as no verdict, since a run without one measures again.
#include "kept_roads.h"

#include <cwctype>

#include "names.h"
#include "unicode.h"

namespace rollimar {

namespace {

// Turns registry strings into road verdicts and back, and identifies the primary display's
// adapter. Verdicts and the driver version are both read through RegistryText, which gives an
// empty string on any failure. Find and Keep share this one pair of words, so that a verdict
// written by one run is recognised by the next.
constexpr RoadWords kRoadWords{"gdi", "direct3d"};

std::string RegistryText(HKEY root, const std::wstring& key, const std::wstring& name) {
  DWORD bytes = 0;
  // Called without a buffer, this only asks for the size in bytes; the type filter turns away
  // values that are not REG_SZ.
  if (::RegGetValueW(root, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS ||
      bytes < sizeof(wchar_t)) {
    return {};
  }
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  if (::RegGetValueW(root, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, text.data(), &bytes) != ERROR_SUCCESS) {
    return {};
  }
  // The size counts the terminating NUL: "gdi" comes back as 8 bytes, 4 characters, and would not
  // compare equal to the word until the NUL is stripped.
  text.resize(bytes / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return ToUtf8(text);
}

// The device's key as the system names it, "\Registry\Machine\System\...",
// relative to HKEY_LOCAL_MACHINE; empty for another kind.
std::wstring MachineKeyOf(std::wstring_view deviceKey) {
  constexpr std::wstring_view kMachine = L"\\registry\\machine\\";
  // Guards the indexing below and demands at least one character after the prefix.
  if (deviceKey.size() <= kMachine.size()) return {};
  for (std::size_t i = 0; i < kMachine.size(); ++i) {
    // Only the device's side is lowered, so kMachine must stay in lower case.
    if (std::towlower(deviceKey[i]) != kMachine[i]) return {};
  }
  return std::wstring(deviceKey.substr(kMachine.size()));
}

}  // namespace

AdapterIdentity PrimaryAdapter() {
  DISPLAY_DEVICEW device{};
  device.cb = sizeof device;
  for (DWORD index = 0; ::EnumDisplayDevicesW(nullptr, index, &device, 0); ++index) {
    if ((device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) == 0) continue;
    const std::wstring key = MachineKeyOf(device.DeviceKey);
    return AdapterIdentity{ToUtf8(device.DeviceString), ToUtf8(device.DeviceID),
                           key.empty() ? std::string() : RegistryText(HKEY_LOCAL_MACHINE, key, L"DriverVersion")};
  }
  return {};
}

KeptRoads::KeptRoads()
    : KeptRoads(HKEY_CURRENT_USER, std::string(names::kFolderKey) + "\\" + std::string(names::kSectionKey) + "\\" +
                                       std::string(names::kRoadVerdictsKey)) {}

KeptRoads::KeptRoads(HKEY root, std::string_view key) : root_(root), key_(ToWide(key)) {}

std::optional<Road> KeptRoads::Find(const std::string& name) const {
  return RoadFromVerdictText(RegistryText(root_, key_, ToWide(name)), kRoadWords);
}

bool KeptRoads::Keep(const std::string& name, Road road) const {
  const std::wstring text = ToWide(RoadVerdictText(road, kRoadWords));
  // REG_SZ data includes its NUL: "gdi" takes (3 + 1) * 2 = 8 bytes.
  const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  return ::RegSetKeyValueW(root_, key_.c_str(), ToWide(name).c_str(), REG_SZ, text.c_str(), bytes) == ERROR_SUCCESS;
}

}  // namespace rollimar
