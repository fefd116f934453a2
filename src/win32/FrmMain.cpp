// TROLLIMARSaver: the Windows side of the saver's run. The set-up reads the
// settings, sizes the window and captures the desktop, and has the run
// (SaverRun) set itself up from it; each idle call has the run draw a frame,
// which this window labels, presents and paces; input ends the saver.
#include "FrmMain.h"

#include <windowsx.h>

#include <cstdlib>

#include "desktop_capture.h"
#include "FrmWait.h"
#include "monitors.h"
#include "presenter_trial.h"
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

uint64_t PerformanceCount() {
  LARGE_INTEGER count;
  ::QueryPerformanceCounter(&count);
  return static_cast<uint64_t>(count.QuadPart);
}

}  // namespace

TROLLIMARSaver::TROLLIMARSaver(Application& app, HWND previewParent) : BaseWindow(app), previewParent_(previewParent) {}

TROLLIMARSaver::~TROLLIMARSaver() { app_.SetIdleHandler(nullptr); }

bool TROLLIMARSaver::Create() {
  try {
    FormCreate();
    CreateParams();
    output_.emplace(Handle(), previewParent_, *run_, screenBitsPerPixel_);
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
void TROLLIMARSaver::FormCreate() {
  stillAfter_ = ParseStillAfter(std::getenv("ROLLIMAR_STILL_AFTER"));
  const uint32_t seed = stillAfter_ != 0 ? 0 : MillisecondsSinceMidnight();

  TSaverSettings settings;
  RegistryStore store;
  LoadSettings(store, settings);

  const RunScreen screen = PlaceWindow();
  run_.emplace(settings, screen, seed);

  std::optional<Bitmap> capture;
  screenBitsPerPixel_ = CaptureDesktop(screen.width, screen.height, capture);
  SetUpRun(*capture);
  capture.reset();
  if (settings.ShowFPS) figureFont_ = CreateFigureFont();

  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  schedule_.emplace(FramePeriodMs(settings.FPS), static_cast<uint64_t>(frequency.QuadPart));

  app_.SetIdleHandler([this] { IdleFrame(); });
  startTick_ = ::timeGetTime();
  ::GetCursorPos(&lastCursor_);
}

// Over the whole virtual screen, every monitor, with the cursor hidden; or
// over the host's box. The snapshot and the motion bounds are the primary
// display's.
RunScreen TROLLIMARSaver::PlaceWindow() {
  const int32_t screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
  const int32_t screenHeight = ::GetSystemMetrics(SM_CYSCREEN);

  // The preview fills the host's client area: a host with a frame or an
  // edge would cut off the right and bottom of its outer rectangle.
  if (Previewing()) {
    RECT host{};
    ::GetClientRect(previewParent_, &host);
    windowRect_ = RECT{0, 0, host.right, host.bottom};
    return RunScreen{screenWidth, screenHeight, host.right, host.bottom, true, {}};
  }
  hiddenCursor_.emplace();
  const POINT origin{::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN)};
  const int32_t width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int32_t height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
  windowRect_ = RECT{origin.x, origin.y, origin.x + width, origin.y + height};
  return RunScreen{screenWidth, screenHeight, width, height, false, DisplayMonitors(origin, screenWidth, screenHeight)};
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
    case WM_ERASEBKGND:
      if (Previewing()) return 1;
      return ::DefWindowProcW(Handle(), message, wParam, lParam);
    case WM_PAINT: return OnPaint();
    case WM_CLOSE: return OnClose();
    case WM_DESTROY: return OnDestroy();
    default: return ::DefWindowProcW(Handle(), message, wParam, lParam);
  }
}

void TROLLIMARSaver::IdleFrame() {
  // Our window destroyed from outside, or a host that went away without
  // destroying it first: no frame to draw any more.
  if (Handle() == nullptr || (Previewing() && !::IsWindow(previewParent_))) {
    app_.Terminate();
    return;
  }
  waitNotice_.reset();
  const uint32_t frameStart = ::timeGetTime();
  schedule_->BeginFrame(PerformanceCount(), frameStart);
  // GDI has finished with the frame before the run draws into its memory.
  ::GdiFlush();
  if (stillAfter_ == 0 || framesShown_ < stillAfter_) run_->RenderFrame();
  if (const std::optional<std::string> figure = run_->FigureText()) {
    DrawFigureText(*frameBitmap_, figureFont_.get(), *figure);
  }
  output_->ShowFrame(*frameBitmap_, *run_);
  ++framesShown_;
  run_->CountFrame(frameStart, ::timeGetTime());
  WaitOutFrame();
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
  if (InMouseGrace(::timeGetTime(), startTick_)) return 0;
  app_.Terminate();
  return 0;
}

// A paint shows the last frame again (the saver's black background is the
// class brush's); before the first frame there is nothing to show.
LRESULT TROLLIMARSaver::OnPaint() {
  const PaintDc paint(Handle());
  if (framesShown_ > 0) output_->Repaint(*frameBitmap_, *run_);
  return 0;
}

// Closing the main window ends the program; the window goes at its end.
LRESULT TROLLIMARSaver::OnClose() {
  app_.Terminate();
  return 0;
}

// Destroyed from outside, for example with the preview host's window.
LRESULT TROLLIMARSaver::OnDestroy() {
  app_.Terminate();
  return 0;
}

}  // namespace rollimar
