// TROLLIMARSaver: the Windows side of the saver's run. The set-up reads the
// settings, sizes the window and captures the desktop, and has the run
// (SaverRun) set itself up from it; each idle call has the run draw a frame,
// which this window labels, presents and paces; input ends the saver. A
// display change lays the window over the new screen and gives the run and
// the presentation its monitors.
#include "FrmMain.h"

#include <windowsx.h>

#include <cstdlib>

#include "desktop_capture.h"
#include "FrmWait.h"
#include "monitors.h"
#include "road_trial.h"
#include "registry_store.h"
#include "texts.h"
#include "unicode.h"

namespace rollimar {

namespace {

constexpr wchar_t kClassName[] = L"TROLLIMARSaver";
constexpr wchar_t kPreviewClassName[] = L"TROLLIMARSaverPreview";

// The seed of the program's one generator: the time of day in milliseconds.
uint32_t MillisecondsSinceMidnight() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return ((now.wHour * 60u + now.wMinute) * 60u + now.wSecond) * 1000u + now.wMilliseconds;
}

// How often the displays are looked at while the saver runs. Wine sends no
// WM_DISPLAYCHANGE when the X server's outputs change, and moves a window
// far off the screen while none is on; a look costs a few system calls.
constexpr uint32_t kDisplayCheckMs = 250;

// A mouse movement after the grace ends the saver once the displays have
// been looked at for this long after it without a change: a display change
// that moves the pointer (off a screen that shrank, or a monitor that went)
// reaches the saver as a movement before the system's monitors show the
// change, by 30 to 45 ms under Wine.
constexpr uint32_t kMoveSettleMs = 100;

RECT RectOf(const PixelRect& rect) { return RECT{rect.left, rect.top, rect.left + rect.width, rect.top + rect.height}; }

uint64_t PerformanceCount() {
  LARGE_INTEGER count;
  ::QueryPerformanceCounter(&count);
  return static_cast<uint64_t>(count.QuadPart);
}

}  // namespace

TROLLIMARSaver::TROLLIMARSaver(Application& app, HWND previewParent, const RunEnvironment& environment)
    : BaseWindow(app), previewParent_(previewParent), environment_(environment) {}

TROLLIMARSaver::~TROLLIMARSaver() { app_.SetIdleHandler(nullptr); }

bool TROLLIMARSaver::Create() {
  try {
    // No place for the window: the saver ends as on a key, showing nothing.
    if (!FormCreate()) return false;
    CreateParams();
    // The saver stops drawing while the display is off; the preview does
    // not ask.
    if (!Previewing()) displayPower_.emplace(Handle());
    output_.emplace(Handle(), previewParent_, *run_, screenBitsPerPixel_, environment_);
  } catch (const std::exception& error) {
    app_.SetIdleHandler(nullptr);
    waitNotice_.reset();
    hiddenCursor_.reset();
    app_.ShowError(error);
    return false;
  }
  ::ShowWindow(Handle(), SW_SHOW);
  if (!Previewing()) ::SetForegroundWindow(Handle());
  return true;
}

// The set-up in the saver's order; SaverRun keeps everything that needs no
// Windows.
bool TROLLIMARSaver::FormCreate() {
  const uint32_t stillAfter = environment_.stillAfter;
  const uint32_t seed = stillAfter != 0 ? 0 : MillisecondsSinceMidnight();

  TSaverSettings settings;
  RegistryStore store;
  LoadSettings(store, settings);

  const std::optional<RunScreen> screen = PlaceWindow();
  if (!screen) return false;
  run_.emplace(settings, *screen, seed);

  std::optional<Bitmap> capture;
  screenBitsPerPixel_ = CaptureDesktop(screen->width, screen->height, capture);
  SetUpRun(*capture);
  capture.reset();
  if (settings.ShowFPS) figureFont_ = CreateFigureFont();

  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  schedule_.emplace(FramePeriodMs(settings.FPS), static_cast<uint64_t>(frequency.QuadPart));

  app_.SetIdleHandler([this] { IdleFrame(); });
  startTick_ = ::timeGetTime();
  ::GetCursorPos(&lastCursor_);
  return true;
}

// Over the whole virtual screen, every monitor, with the cursor hidden; or
// over the host's box. The snapshot and the motion bounds are the primary
// display's. Nothing when no monitor is on or the displays give the window
// no place.
std::optional<RunScreen> TROLLIMARSaver::PlaceWindow() {
  // The preview fills the host's client area: a host with a frame or an
  // edge would cut off the right and bottom of its outer rectangle.
  if (Previewing()) {
    RECT host{};
    ::GetClientRect(previewParent_, &host);
    windowRect_ = RECT{0, 0, host.right, host.bottom};
    return RunScreen{
        ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), host.right, host.bottom, true, {}};
  }
  displays_ = MeasureDisplays();
  displaysCheckedTick_ = ::timeGetTime();
  SaverLayout layout = LayOverDisplays(displays_);
  if (layout.fit != LayoutFit::Covered) return std::nullopt;
  hiddenCursor_.emplace();
  windowRect_ = RectOf(layout.window);
  return std::move(layout.screen);
}

// Only the averaging pass is slow enough for the notice. The snapshot is
// taken already, so the notice never shows in the texture. It stays until
// the message loop first runs, so the bare desktop never shows between the
// notice and the saver. The run draws straight into the DIB section that GDI
// presents; the frame gets a palette of its own, so it keeps the colours
// when the capture and its palette go.
void TROLLIMARSaver::SetUpRun(const Bitmap& capture) {
  if (run_->NeedsWaitNotice(capture.Format())) {
    waitNotice_.emplace(app_);
    waitNotice_->Show();
  }
  frameBitmap_.emplace(run_->FrameWidth(), run_->FrameHeight(), capture.Format(), capture.PaletteColours());
  run_->SetUp(capture.Snapshot(), frameBitmap_->View());
}

// Creates the window, with the parameters of its kind: the saver a borderless
// top-most pop-up owned by the application window, its background black; the
// preview a borderless child of the host's window that paints no background
// (its frames are drawn through the host's DC, so an erase of its own would
// flash black over the last one).
void TROLLIMARSaver::CreateParams() {
  RegisterWindowClass(kClassName, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  RegisterWindowClass(kPreviewClassName, nullptr);
  const std::wstring caption = ToWide(texts::kAppTitle);
  if (Previewing()) {
    CreateWindowOf(kPreviewClassName, caption.c_str(), 0, WS_CHILD | WS_CLIPSIBLINGS, windowRect_, previewParent_);
  } else {
    CreateWindowOf(kClassName, caption.c_str(), WS_EX_TOPMOST, WS_POPUP, windowRect_, app_.Handle());
  }
}

LRESULT TROLLIMARSaver::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSCOMMAND: return OnSysCommand(message, wParam, lParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return OnKeyDown(message, wParam, lParam);
    case WM_MOUSEMOVE: return OnMouseMove(lParam);
    case WM_DISPLAYCHANGE:
    case WM_SETTINGCHANGE:
    case WM_DPICHANGED: return OnDisplayChange(message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN: return OnButtonDown(message, wParam, lParam);
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE && !IsOwnWindow(reinterpret_cast<HWND>(lParam))) OnForegroundLost();
      if (LOWORD(wParam) != WA_INACTIVE && state_ == WindowState::Leaving) state_ = WindowState::Showing;
      return ::DefWindowProcW(Handle(), message, wParam, lParam);
    case WM_POWERBROADCAST:
      if (displayPower_ && displayPower_->OnPowerBroadcast(wParam, lParam)) return TRUE;
      return ::DefWindowProcW(Handle(), message, wParam, lParam);
    case WM_ACTIVATEAPP:
      if (wParam == FALSE) OnForegroundLost();
      return ::DefWindowProcW(Handle(), message, wParam, lParam);
    case WM_ERASEBKGND:
      if (Previewing()) return 1;
      return ::DefWindowProcW(Handle(), message, wParam, lParam);
    case WM_PAINT: return OnPaint();
    case WM_CLOSE: return OnClose();
    case WM_DESTROY: return OnDestroy();
    default: return ::DefWindowProcW(Handle(), message, wParam, lParam);
  }
}

// The stored state, with the display's power state over a showing or a
// leaving one.
WindowState TROLLIMARSaver::State() const noexcept {
  const bool drawing = state_ == WindowState::Showing || state_ == WindowState::Leaving;
  if (drawing && displayPower_ && displayPower_->DisplayOff()) return WindowState::DisplayOff;
  return state_;
}

void TROLLIMARSaver::IdleFrame() {
  // Our window destroyed from outside, or a host that went away without
  // destroying it first: no frame to draw any more.
  if (Handle() == nullptr || (Previewing() && !::IsWindow(previewParent_))) {
    app_.Terminate();
    return;
  }
  waitNotice_.reset();
  // A window put in front of us during the grace ends the saver once the
  // grace is over, unless the saver has been activated again since.
  if (state_ == WindowState::Leaving && !InMouseGrace(::timeGetTime(), startTick_)) {
    app_.Terminate();
    return;
  }
  if (JudgeMove()) return;
  // Display changes the system did not announce.
  if (!Previewing() && ::timeGetTime() - displaysCheckedTick_ >= kDisplayCheckMs && !FollowDisplays(false)) return;
  switch (State()) {
    case WindowState::NoMonitor: WaitForMonitor(); return;
    // Nothing is drawn or shown while the display is off: the loop sleeps
    // until a message comes, the display coming back being one. The first
    // frame after it is a whole period late or more, and so starts a new
    // schedule.
    case WindowState::DisplayOff:
      if (movedTick_) {
        WaitForMonitor();
      } else {
        ::WaitMessage();
      }
      return;
    default: break;
  }
  const uint32_t frameStart = ::timeGetTime();
  schedule_->BeginFrame(PerformanceCount(), frameStart);
  // GDI has finished with the frame before the run draws into its memory.
  ::GdiFlush();
  if (environment_.stillAfter == 0 || framesShown_ < environment_.stillAfter) run_->RenderFrame();
  if (const std::optional<std::string> figure = run_->FigureText()) {
    DrawFigureText(*frameBitmap_, figureFont_.get(), *figure);
  }
  output_->ShowFrame(*frameBitmap_, *run_);
  ++framesShown_;
  run_->CountFrame(frameStart, ::timeGetTime());
  WaitOutFrame();
}

bool TROLLIMARSaver::FollowDisplays(bool announced) {
  if (state_ == WindowState::LayingOut || !output_) return true;
  const DisplayLayout displays = MeasureDisplays();
  displaysCheckedTick_ = ::timeGetTime();
  RECT now{};
  ::GetWindowRect(Handle(), &now);
  const bool inPlace = ::EqualRect(&now, &windowRect_) != FALSE;
  // With no monitor on, the system may have moved the window anywhere.
  if (!announced && displays == displays_ && (inPlace || state_ == WindowState::NoMonitor)) return true;
  return LayWindowOver(displays);
}

// The window over the new virtual screen, still top-most; the run takes the
// new screen (the texture stays: it is the desktop that was saved) and the
// presentation is planned again for the new monitors and depth. The whole
// window is painted black again before the next frame. When the displays are
// new the mouse grace starts afresh, as the server may move the pointer with
// the screen.
bool TROLLIMARSaver::LayWindowOver(const DisplayLayout& displays) {
  const bool newDisplays = !(displays == displays_);
  displays_ = displays;
  SaverLayout layout = LayOverDisplays(displays);
  // Another window in front still ends the saver after the grace, whatever
  // the displays do.
  const bool leaving = state_ == WindowState::Leaving;
  if (layout.fit == LayoutFit::NoMonitor) {
    if (!leaving) state_ = WindowState::NoMonitor;
    return true;
  }
  const RECT rect = RectOf(layout.window);
  state_ = WindowState::LayingOut;
  const bool placed = layout.fit == LayoutFit::Covered &&
                      ::SetWindowPos(Handle(), HWND_TOPMOST, rect.left, rect.top, layout.window.width,
                                     layout.window.height, SWP_NOACTIVATE) != FALSE;
  state_ = leaving ? WindowState::Leaving : WindowState::Showing;
  if (!placed) {
    app_.Terminate();
    return false;
  }
  windowRect_ = rect;
  run_->TakeScreen(layout.screen);
  // The presentation planned again for the new monitors and depth; the road
  // to the screen is chosen again too, since its cost follows the size, but
  // Direct3D that failed is not tried again.
  screenBitsPerPixel_ = ScreenBitsPerPixel();
  const bool direct3dFailed = output_->Direct3DFailed();
  output_.reset();
  output_.emplace(Handle(), previewParent_, *run_, screenBitsPerPixel_, environment_, direct3dFailed);
  ::InvalidateRect(Handle(), nullptr, TRUE);
  if (newDisplays) startTick_ = ::timeGetTime();
  ::GetCursorPos(&lastCursor_);
  return true;
}

// While no monitor is on nothing is drawn: the loop sleeps until a message
// comes, the displays are due to be looked at again, or a movement is due to
// be judged.
void TROLLIMARSaver::WaitForMonitor() {
  const DWORD waitMs = movedTick_ ? kMoveSettleMs / 4 : kDisplayCheckMs;
  ::MsgWaitForMultipleObjectsEx(0, nullptr, waitMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

// A movement that waits for its judgement: the displays are looked at again;
// changed ones restart the grace and the movement is forgotten, and one that
// has waited long enough ends the saver. True when the saver ends.
bool TROLLIMARSaver::JudgeMove() {
  if (!movedTick_) return false;
  if (!FollowDisplays(false)) return true;
  const uint32_t now = ::timeGetTime();
  if (InMouseGrace(now, startTick_)) {
    movedTick_.reset();
    return false;
  }
  if (now - *movedTick_ < kMoveSettleMs) return false;
  app_.Terminate();
  return true;
}

// Sleeps until a message comes or the frame's scheduled period is over,
// handling the messages as they come. A frame that used its whole period
// handles none here; a wrap of the tick count ends the wait. The period is
// timed on the performance counter: the system's sleeps end a little after
// the whole milliseconds asked for, so the last fraction of a millisecond is
// waited out by giving the processor away instead of by a sleep that would
// overshoot it.
void TROLLIMARSaver::WaitOutFrame() {
  const auto nextStep = [&] { return schedule_->Wait(PerformanceCount(), ::timeGetTime()); };
  for (FrameWaitStep step = nextStep(); !step.over; step = nextStep()) {
    if (step.sleepMs > 0) {
      ::MsgWaitForMultipleObjectsEx(0, nullptr, step.sleepMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    } else {
      ::SwitchToThread();
    }
    app_.ProcessMessages();
  }
}

// The system's request to start a screen saver is refused while we run.
LRESULT TROLLIMARSaver::OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam) {
  if ((wParam & 0xFFF0) == SC_SCREENSAVE) return 0;
  return ::DefWindowProcW(Handle(), message, wParam, lParam);
}

// Every key ends the saver, system keys (Alt, F10) included, except Tab and
// Shift+Tab, which a form takes as dialog navigation.
LRESULT TROLLIMARSaver::OnKeyDown(UINT message, WPARAM wParam, LPARAM lParam) {
  if (Previewing()) return ::DefWindowProcW(Handle(), message, wParam, lParam);
  const bool altOrCtrl = ::GetKeyState(VK_MENU) < 0 || ::GetKeyState(VK_CONTROL) < 0;
  if (wParam == VK_TAB && !altOrCtrl) return 0;
  app_.Terminate();
  return 0;
}

LRESULT TROLLIMARSaver::OnMouseMove(LPARAM lParam) {
  if (Previewing()) return 0;
  POINT position{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ::ClientToScreen(Handle(), &position);
  // Windows appearing or vanishing under a still cursor send such messages.
  if (position.x == lastCursor_.x && position.y == lastCursor_.y) return 0;
  lastCursor_ = position;
  if (InMouseGrace(::timeGetTime(), startTick_) || movedTick_) return 0;
  // Judged by the frame step (see kMoveSettleMs); the displays are looked
  // at once now.
  movedTick_ = ::timeGetTime();
  JudgeMove();
  return 0;
}

// A new resolution, a monitor come or gone, a new work area or dpi: the saver
// window is laid over the screen again. The preview follows its host's
// window instead.
LRESULT TROLLIMARSaver::OnDisplayChange(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!Previewing() && (message != WM_SETTINGCHANGE || wParam == SPI_SETWORKAREA)) FollowDisplays(true);
  return ::DefWindowProcW(Handle(), message, wParam, lParam);
}

// A click ends the saver like a key, without waiting for the grace: a press
// is no accident of a window appearing under a still cursor.
LRESULT TROLLIMARSaver::OnButtonDown(UINT message, WPARAM wParam, LPARAM lParam) {
  if (Previewing()) return ::DefWindowProcW(Handle(), message, wParam, lParam);
  app_.Terminate();
  // WM_XBUTTONDOWN wants TRUE when handled; the others 0.
  return message == WM_XBUTTONDOWN ? TRUE : 0;
}

// Another program's window took the activation or the foreground (an
// updater's box that the wake-up key would answer): the saver ends, after
// the same grace as the mouse, since its own start moves the activation.
// Our own windows (an error box, the Direct3D host's pop-up) do not count.
void TROLLIMARSaver::OnForegroundLost() {
  if (Previewing()) return;
  state_ = WindowState::Leaving;
  if (!InMouseGrace(::timeGetTime(), startTick_)) app_.Terminate();
}

bool TROLLIMARSaver::IsOwnWindow(HWND window) const {
  DWORD process = 0;
  if (window == nullptr || ::GetWindowThreadProcessId(window, &process) == 0) return false;
  return process == ::GetCurrentProcessId() || (output_ && process == output_->HostProcessId());
}

// A paint shows the last frame again (the saver's black background is the
// class brush's); before the first frame, and while no monitor is on, there
// is nothing to show.
LRESULT TROLLIMARSaver::OnPaint() {
  const PaintDc paint(Handle());
  const WindowState state = State();
  if (framesShown_ > 0 && state != WindowState::NoMonitor && state != WindowState::DisplayOff) {
    output_->Repaint(*frameBitmap_, *run_);
  }
  return 0;
}

// Closing the main window ends the program; the window goes at its end.
LRESULT TROLLIMARSaver::OnClose() {
  app_.Terminate();
  return 0;
}

// Destroyed from outside, for example with the preview host's window. The
// display's notifications go with the window.
LRESULT TROLLIMARSaver::OnDestroy() {
  displayPower_.reset();
  app_.Terminate();
  return 0;
}

}  // namespace rollimar
