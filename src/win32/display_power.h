// DisplayPowerWatch: whether the console display is off, on or dimmed, as the
// system tells a window that has asked for GUID_CONSOLE_DISPLAY_STATE. The
// saver shows nothing on a display that is off; its first frame after the
// display comes back is a whole period late or more, so the frame schedule
// starts afresh instead of catching up.
#pragma once

#include "handles.h"

namespace rollimar {

// The system's registration functions (user32, from Windows Vista on),
// looked up at run time. Process-wide, so that a test can put recording ones
// in their place before it creates a window; null where the system has none.
struct PowerSettingFunctions {
  using Register = HPOWERNOTIFY(WINAPI*)(HANDLE recipient, LPCGUID setting, DWORD flags);
  using Unregister = BOOL(WINAPI*)(HPOWERNOTIFY registration);
  Register registerNotification = nullptr;
  Unregister unregisterNotification = nullptr;
};
PowerSettingFunctions& PowerSettingCalls();

// The setting's identifier (6FE69556-704A-47A0-8F24-C28D936FDA47), defined
// here: the cross compilers' headers give it only with INITGUID.
extern const GUID kConsoleDisplayState;

// The values of the console display state.
enum class DisplayState : DWORD { Off = 0, On = 1, Dimmed = 2 };

class DisplayPowerWatch {
 public:
  // Asks for the display's state changes to be sent to `window`; without the
  // system's functions, or when they fail, the display counts as on.
  explicit DisplayPowerWatch(HWND window);
  ~DisplayPowerWatch();
  DisplayPowerWatch(const DisplayPowerWatch&) = delete;
  DisplayPowerWatch& operator=(const DisplayPowerWatch&) = delete;

  // WM_POWERBROADCAST: true when it told the display's state, which is then
  // taken over. A record too short to hold the state is not taken.
  bool OnPowerBroadcast(WPARAM wParam, LPARAM lParam) noexcept;

  bool DisplayOff() const noexcept { return off_; }

 private:
  PowerSettingFunctions calls_;
  HPOWERNOTIFY registration_ = nullptr;
  bool off_ = false;
};

}  // namespace rollimar
