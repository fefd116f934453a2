// Program entry of ROLLIMAR.scr: the single-instance guard with the hand-over
// from a closing preview, the application object and the dispatch on the
// screen-saver switch (/s, /p HWND, /a, /c).
// An error that reaches the entry ends in the last-chance box with exit 1.
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "FrmMain.h"
#include "cpu_features.h"
#include "run_environment.h"
#include "FrmOption.h"
#include "d3d_host.h"
#include "app.h"
#include "handles.h"
#include "mode_switch.h"
#include "registry_store.h"
#include "saver_error.h"
#include "settings.h"
#include "names.h"
#include "texts.h"
#include "unicode.h"
#include "value_parse.h"

namespace rollimar {

namespace {

// Argument `index` of the command line (0 is the program), empty when absent.
std::string Argument(int index) { return index < __argc ? ToUtf8(__wargv[index]) : std::string(); }

bool AnotherInstanceRuns() {
  const std::wstring name = ToWide(names::kMutexName);
  const UniqueHandle existing(::OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name.c_str()));
  return static_cast<bool>(existing);
}

// How long a saver or the options dialog waits for the instance before it to
// end: the display settings close their preview and start the saver or the
// dialog at once, while the preview's process may still be ending.
constexpr DWORD kHandOverMs = 1000;

// The single-instance guard: the named mutex, created owned before anything
// else is done, so that of instances started together exactly one goes on.
// Creating and testing are one call, so no start can slip between them. An
// instance that finds it held may wait for its holder to let go (or end);
// the mutex is released when the guard goes, after the window has gone.
// A failure to create it is not noticed: the program runs without the guard.
class InstanceGuard {
 public:
  explicit InstanceGuard(DWORD waitMs) {
    const std::wstring name = ToWide(names::kMutexName);
    mutex_.reset(::CreateMutexW(nullptr, TRUE, name.c_str()));
    if (!mutex_) return;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      owned_ = true;
      return;
    }
    // An existing mutex is not ours however it was asked for; an abandoned
    // one (its holder ended without letting go) is ours all the same.
    if (waitMs > 0) {
      const DWORD result = ::WaitForSingleObject(mutex_.get(), waitMs);
      owned_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    }
  }
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;
  ~InstanceGuard() {
    if (owned_) ::ReleaseMutex(mutex_.get());
  }

  // Another instance holds the guard: this one must end, showing nothing.
  bool HeldElsewhere() const noexcept { return mutex_ && !owned_; }

 private:
  UniqueHandle mutex_;
  bool owned_ = false;
};

// Window handles are 32 bits wide on both kinds of Windows; a 64-bit program
// sign-extends the host's number, as the system extends 32-bit handles.
HWND WindowFromNumber(uint32_t number) {
  return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(number)));
}

int RunSaverWindow(Application& app, HWND previewParent, const RunEnvironment& environment) {
  TROLLIMARSaver saver(app, previewParent, environment);
  if (saver.Create()) app.Run();
  // The saver's windows go with the process, at once: under Wine without a
  // window manager, destroying a full-screen window (one Wine hands to the
  // window manager) waits two seconds for a manager to withdraw it first,
  // with the saver still on the screen. Nothing of the saver needs its
  // destructors at its end: it writes nothing, and the system frees the
  // rest, the instance guard included. The preview's window is a child of
  // its host's and goes as it should.
  if (previewParent == nullptr) ::TerminateProcess(::GetCurrentProcess(), 0);
  return 0;
}

int RunProgram() {
  const RunEnvironment environment = ReadRunEnvironment();
  if (environment.portablePixels) UseCpuFeatures(kNoCpuFeatures);
  // A saver's Direct3D host: no guard (the saver holds it), no window of
  // its own but the surface it draws on.
  if (Argument(1) == kD3DHostSwitch) {
    std::vector<std::string> arguments;
    for (int index = 2; index < __argc; ++index) arguments.push_back(Argument(index));
    return RunD3DHost(arguments, environment);
  }
  const SaverMode mode = DecideMode(Argument(1));
  // The refusal box creates no guard, so two can stand side by side; it
  // still gives way to a running instance.
  if (mode == SaverMode::Refuse) {
    if (AnotherInstanceRuns()) return 0;
    Application app(texts::kAppTitle);
    app.ShowMessageBox(texts::Texts().passwordRefusal, texts::Texts().passwordRefusalCaption, MB_ICONSTOP | MB_OK);
    return 0;
  }

  // A preview gives way at once; the saver and the dialog wait for a
  // preview that is just ending.
  const InstanceGuard guard(mode == SaverMode::Preview ? 0 : kHandOverMs);
  if (guard.HeldElsewhere()) return 0;
  Application app(texts::kAppTitle);

  switch (mode) {
    case SaverMode::Preview: {
      RegistryStore store;
      TSaverSettings previewSettings{};
      LoadSettings(store, previewSettings);
      if (previewSettings.StopSampleMode) return 0;
      const HWND previewParent = WindowFromNumber(StrToWindowNumber(Argument(2)));
      // A number that names no window: nothing to draw in.
      if (previewParent != nullptr && !::IsWindow(previewParent)) return 0;
      if (previewParent != nullptr) ::ShowWindow(previewParent, SW_SHOW);
      return RunSaverWindow(app, previewParent, environment);
    }
    case SaverMode::Saver: return RunSaverWindow(app, nullptr, environment);
    case SaverMode::Refuse:
    case SaverMode::Options: break;
  }
  return RunOptionsDialog(app);
}

std::string ModuleName() {
  const std::wstring path = ProgramPath();
  const std::size_t slash = path.find_last_of(L"\\/");
  return ToUtf8(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

// The run time's last word: a task-modal box naming the error, then exit 1.
int LastChance(std::string_view errorKind, std::string_view message) {
  const std::wstring text = ToWide(texts::LastChanceText(errorKind, ModuleName(), message));
  const std::wstring caption = ToWide(texts::Texts().lastChanceCaption);
  ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_ICONSTOP | MB_OK | MB_TASKMODAL);
  return 1;
}

}  // namespace

}  // namespace rollimar

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Once, before anything is shown: every window and box of the run, the
  // last-chance box too, speaks the user's interface language.
  rollimar::texts::ChooseLanguage(rollimar::texts::LanguageOfUiLanguage(::GetUserDefaultUILanguage()));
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
