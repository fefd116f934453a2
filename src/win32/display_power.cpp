// DisplayPowerWatch: the registration for the console display's state, its
// undoing, and the state taken from WM_POWERBROADCAST.
#include "display_power.h"

#include <cstring>

namespace rollimar {

const GUID kConsoleDisplayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};

// The table is filled once, on the first call, and handed out by reference, so entries replaced
// later reach only watches constructed after that.
PowerSettingFunctions& PowerSettingCalls() {
  static PowerSettingFunctions calls = [] {
    PowerSettingFunctions found;
    if (const HMODULE user32 = ::GetModuleHandleW(L"user32.dll")) {
      found.registerNotification = reinterpret_cast<PowerSettingFunctions::Register>(
          reinterpret_cast<void*>(::GetProcAddress(user32, "RegisterPowerSettingNotification")));
      found.unregisterNotification = reinterpret_cast<PowerSettingFunctions::Unregister>(
          reinterpret_cast<void*>(::GetProcAddress(user32, "UnregisterPowerSettingNotification")));
    }
    return found;
  }();
  return calls;
}

// Copies the table, so the destructor undoes the registration with the functions that were current
// here, even if the shared table has changed since.
DisplayPowerWatch::DisplayPowerWatch(HWND window) : calls_(PowerSettingCalls()) {
  // Both are required: a registration that could not be undone is never made.
  if (calls_.registerNotification != nullptr && calls_.unregisterNotification != nullptr) {
    registration_ = calls_.registerNotification(window, &kConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);
  }
}

DisplayPowerWatch::~DisplayPowerWatch() {
  if (registration_ != nullptr) calls_.unregisterNotification(registration_);
}

bool DisplayPowerWatch::OnPowerBroadcast(WPARAM wParam, LPARAM lParam) noexcept {
  if (wParam != PBT_POWERSETTINGCHANGE || lParam == 0) return false;
  const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam);
  // The length is checked before Data is read; on a mismatch or a short record off_ keeps its last
  // value.
  if (!::IsEqualGUID(setting->PowerSetting, kConsoleDisplayState) || setting->DataLength < sizeof(DWORD)) {
    return false;
  }
  DWORD state = 0;
  // Data is declared as a byte array, so the DWORD is copied out rather than read through a cast
  // pointer.
  std::memcpy(&state, setting->Data, sizeof state);
  // Dimmed, and any state the system may add, still shows the saver.
  const bool off = state == static_cast<DWORD>(DisplayState::Off);
  off_ = off;
  return true;
}

}  // namespace rollimar
