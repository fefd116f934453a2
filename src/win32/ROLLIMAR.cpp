// Program entry of ROLLIMAR.scr: the single-instance guard, the application
// object and the dispatch on the screen-saver switch (/s, /p HWND, /a, /c).
// An error that reaches the entry ends in the last-chance box with exit 1.
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "FrmMain.h"
#include "FrmOption.h"
#include "app.h"
#include "handles.h"
#include "mode_switch.h"
#include "registry_store.h"
#include "saver_error.h"
#include "settings.h"
#include "texts.h"
#include "unicode.h"
#include "value_parse.h"

namespace rollimar {

namespace {

// Argument `index` of the command line (0 is the program), empty when absent.
std::string Argument(int index) { return index < __argc ? ToUtf8(__wargv[index]) : std::string(); }

bool AnotherInstanceRuns() {
  const std::wstring name = ToWide(texts::kMutexName);
  const UniqueHandle existing(::OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name.c_str()));
  return static_cast<bool>(existing);
}

// Held from the moment a window is decided on until the process ends, so an
// instance started during the snapshot or the texture build is refused too.
// A failure to create it is not noticed: the program runs without the guard.
UniqueHandle CreateInstanceGuard() {
  const std::wstring name = ToWide(texts::kMutexName);
  return UniqueHandle(::CreateMutexW(nullptr, FALSE, name.c_str()));
}

// Window handles are 32 bits wide on both kinds of Windows; a 64-bit program
// sign-extends the host's number.
HWND WindowFromNumber(int32_t number) { return reinterpret_cast<HWND>(static_cast<intptr_t>(number)); }

int RunSaverWindow(Application& app, HWND previewParent) {
  const UniqueHandle guard = CreateInstanceGuard();
  TROLLIMARSaver saver(app, previewParent);
  if (saver.Create()) app.Run();
  return 0;
}

int RunProgram() {
  if (AnotherInstanceRuns()) return 0;
  Application app(texts::kAppTitle);

  switch (DecideMode(Argument(1))) {
    case SaverMode::Refuse:
      app.ShowMessageBox(texts::kPasswordRefusal, texts::kPasswordRefusalCaption, MB_ICONSTOP | MB_OK);
      return 0;

    case SaverMode::Preview: {
      RegistryStore store;
      TSaverSettings previewSettings{};
      LoadSettings(store, previewSettings);
      if (previewSettings.StopSampleMode) return 0;
      const HWND previewParent = WindowFromNumber(StrToInt(Argument(2)));
      // A number that names no window: nothing to draw in.
      if (previewParent != nullptr && !::IsWindow(previewParent)) return 0;
      if (previewParent != nullptr) ::ShowWindow(previewParent, SW_SHOW);
      return RunSaverWindow(app, previewParent);
    }

    case SaverMode::Saver:
      return RunSaverWindow(app, nullptr);

    case SaverMode::Options:
      break;
  }
  const UniqueHandle guard = CreateInstanceGuard();
  return RunOptionsDialog(app);
}

std::string ModuleName() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return ToUtf8(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

// The run time's last word: a task-modal box naming the error, then exit 1.
int LastChance(std::string_view errorKind, std::string_view message) {
  const std::wstring text = ToWide(texts::LastChanceText(errorKind, ModuleName(), message));
  const std::wstring caption = ToWide(texts::kLastChanceCaption);
  ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_ICONSTOP | MB_OK | MB_TASKMODAL);
  return 1;
}

}  // namespace

}  // namespace rollimar

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    return rollimar::RunProgram();
  } catch (const rollimar::SaverError& error) {
    return rollimar::LastChance("SaverError", error.what());
  } catch (const std::bad_alloc& error) {
    return rollimar::LastChance("std::bad_alloc", error.what());
  } catch (const std::exception& error) {
    return rollimar::LastChance("std::exception", error.what());
  }
}
