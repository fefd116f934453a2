// TROLLIMARSaver: the Windows side of the saver's run. The set-up reads the
// settings, sizes the window and captures the desktop, and has the run
// (SaverRun) build the rest; each idle call has the run draw a frame, which
// this window labels, presents and paces; input ends the saver.
#include "FrmMain.h"

#include <windowsx.h>

#include "FrmWait.h"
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

bool SystemFontIsShiftJis() {
  LOGFONTW font{};
  ::GetObjectW(::GetStockObject(SYSTEM_FONT), sizeof font, &font);
  return font.lfCharSet == SHIFTJIS_CHARSET;
}

// A bitmap's default font for the frame-rate figure: 8-point "MS Sans Serif",
// or on a Japanese double-byte system 9-point "ＭＳ Ｐゴシック" in Shift-JIS.
// The points are taken at the frame's own 96 dpi, whatever the screen's: the
// figure is drawn in frame pixels and then shown with the frame, so its size
// on the screen follows the frame's, as on a 96-dpi screen.
constexpr int kFrameDpi = 96;

UniqueFont CreateFigureFont() {
  LOGFONTW font{};
  if (::GetSystemMetrics(SM_DBCSENABLED) != 0 && SystemFontIsShiftJis()) {
    font.lfHeight = -::MulDiv(9, kFrameDpi, 72);
    font.lfCharSet = SHIFTJIS_CHARSET;
    const std::wstring face = ToWide("ＭＳ Ｐゴシック");
    face.copy(font.lfFaceName, LF_FACESIZE - 1);
  } else {
    font.lfHeight = -::MulDiv(8, kFrameDpi, 72);
    font.lfCharSet = DEFAULT_CHARSET;
    std::wstring_view(L"MS Sans Serif").copy(font.lfFaceName, LF_FACESIZE - 1);
  }
  UniqueFont handle(::CreateFontIndirectW(&font));
  if (!handle) ThrowLastError();
  return handle;
}

struct FoundMonitor {
  RECT rect;
  bool primary;
};

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM found) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (::GetMonitorInfoW(monitor, &info)) {
    reinterpret_cast<std::vector<FoundMonitor>*>(found)->push_back(
        FoundMonitor{info.rcMonitor, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  }
  return TRUE;
}

// The monitors as rectangles of a window whose top-left corner is at
// `origin` on the screen, the primary first. The primary is the one at
// (0, 0) of the primary display's size, whatever the enumeration says of it,
// so that the snapshot and the motion bounds fit it exactly.
std::vector<MonitorRect> DisplayMonitors(POINT origin, int32_t primaryWidth, int32_t primaryHeight) {
  std::vector<FoundMonitor> found;
  ::EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&found));
  std::vector<MonitorRect> monitors{MonitorRect{-origin.x, -origin.y, primaryWidth, primaryHeight}};
  for (const FoundMonitor& monitor : found) {
    if (monitor.primary) continue;
    monitors.push_back(MonitorRect{monitor.rect.left - origin.x, monitor.rect.top - origin.y,
                                   monitor.rect.right - monitor.rect.left, monitor.rect.bottom - monitor.rect.top});
  }
  return monitors;
}

}  // namespace

TROLLIMARSaver::TROLLIMARSaver(Application& app, HWND previewParent) : BaseWindow(app), previewParent_(previewParent) {}

TROLLIMARSaver::~TROLLIMARSaver() { app_.SetIdleHandler(nullptr); }

bool TROLLIMARSaver::Create() {
  try {
    FormCreate();
    CreateParams();
    // The saver stops drawing while the display is off; the preview does
    // not ask.
    if (!Previewing()) displayPower_.emplace(Handle());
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
  const uint32_t seed = MillisecondsSinceMidnight();

  TSaverSettings settings;
  RegistryStore store;
  LoadSettings(store, settings);

  const RunScreen screen = PlaceWindow();
  run_.emplace(settings, screen, seed);

  std::optional<Bitmap> capture;
  const int screenBitsPerPixel = CaptureDesktop(capture);
  BuildTexture(*capture);
  CreateFrameBitmap(*capture);
  capture.reset();
  PlanPresentation(screenBitsPerPixel);
  if (settings.ShowFPS) figureFont_ = CreateFigureFont();

  run_->FillTables();
  run_->InitMotion();

  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  countsPerSecond_ = static_cast<uint64_t>(frequency.QuadPart);
  periodCounts_ = FramePeriodCounts(FramePeriodMs(settings.FPS), countsPerSecond_);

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

// The primary display copied in the working pixel format: a palette display
// of exactly 8 bits works in its system palette; every other depth in 16-bit
// 5-6-5. Gives the display's bits per pixel.
int TROLLIMARSaver::CaptureDesktop(std::optional<Bitmap>& capture) {
  const RunScreen& size = run_->Screen();
  const WindowDc screen(nullptr);
  const int screenBitsPerPixel = ::GetDeviceCaps(screen.get(), BITSPIXEL);
  if (screenBitsPerPixel == 8) {
    PaletteEntries system{};
    ::GetSystemPaletteEntries(screen.get(), 0, kPaletteSize, system.data());
    capture.emplace(size.width, size.height, PixelFormat::pf8bit, system);
  } else {
    capture.emplace(size.width, size.height, PixelFormat::pf16bit);
  }
  ::BitBlt(capture->Dc(), 0, 0, size.width, size.height, screen.get(), 0, 0, SRCCOPY);
  return screenBitsPerPixel;
}

// Only the averaging pass is slow enough for the notice. The snapshot is
// taken already, so the notice never shows in the texture. It stays until
// the message loop first runs, so the bare desktop never shows between the
// notice and the saver.
void TROLLIMARSaver::BuildTexture(const Bitmap& capture) {
  if (run_->ChoosePath(capture.Format()) == TexturePath::Averaging) {
    waitNotice_.emplace(app_);
    waitNotice_->Show();
  }
  run_->BuildTexture(capture.Snapshot());
}

// The run draws straight into the DIB section that GDI presents. The frame
// gets a palette of its own, so it keeps the colours when the capture and its
// palette go.
void TROLLIMARSaver::CreateFrameBitmap(const Bitmap& capture) {
  frameBitmap_.emplace(run_->FrameWidth(), run_->FrameHeight(), run_->FrameFormat(), capture.PaletteColours());
  run_->MakeFrame(frameBitmap_->View());
}

// A 16-bit frame over a true-colour screen is enlarged here, the way
// StretchBlt enlarges it, and shown with a plain copy: Wine's StretchBlt from
// it builds the picture in a fresh buffer of the screen's size for every
// frame, and a 32-bit process maps those fresh from the system each time,
// which costs more than drawing the frame. One picture per monitor size.
void TROLLIMARSaver::PlanPresentation(int screenBitsPerPixel) {
  if (Previewing() || !run_->Placement().stretched || run_->FrameFormat() != PixelFormat::pf16bit ||
      screenBitsPerPixel != 32) {
    return;
  }
  for (const MonitorShow& show : run_->MonitorShows()) {
    const int32_t width = show.monitor.width;
    const int32_t height = show.monitor.height;
    if (PictureFor(width, height) != nullptr || !CanEnlarge(run_->FrameWidth(), run_->FrameHeight(), width, height)) {
      continue;
    }
    pictures_.push_back(std::make_unique<EnlargedPicture>(run_->Presentation(ScreenFormat::Xrgb8888, width, height)));
  }
}

TROLLIMARSaver::EnlargedPicture* TROLLIMARSaver::PictureFor(int32_t width, int32_t height) const {
  for (const std::unique_ptr<EnlargedPicture>& picture : pictures_) {
    if (picture->bitmap.Width() == width && picture->bitmap.Height() == height) return picture.get();
  }
  return nullptr;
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
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN: return OnButtonDown(message, wParam, lParam);
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE && !IsOwnWindow(reinterpret_cast<HWND>(lParam))) OnForegroundLost();
      if (LOWORD(wParam) != WA_INACTIVE) foregroundLost_ = false;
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
  if (foregroundLost_ && !InMouseGrace(::timeGetTime(), startTick_)) {
    app_.Terminate();
    return;
  }
  // Nothing is drawn or shown while the display is off: the loop sleeps
  // until a message comes, the display coming back being one.
  if (displayPower_ && displayPower_->DisplayOff()) {
    ::WaitMessage();
    return;
  }
  const bool resumed = displayPower_ && displayPower_->TakeResumed();
  const uint32_t frameStart = ::timeGetTime();
  const uint64_t frameStartCounts = ScheduledFrameStart(PerformanceCount(), resumed);
  // GDI has finished with the frame before the run draws into its memory.
  ::GdiFlush();
  run_->RenderFrame();
  if (const std::optional<std::string> figure = run_->FigureText()) DrawFrameRate(*figure);
  PresentFrame();
  ++framesShown_;
  run_->CountFrame(frameStart, ::timeGetTime());
  WaitOutFrame(frameStart, frameStartCounts);
}

// Into the frame itself, so that it is stretched with it or travels with it.
void TROLLIMARSaver::DrawFrameRate(const std::string& figure) {
  const std::wstring text = ToWide(figure);
  const HDC dc = frameBitmap_->Dc();
  const SelectedObject font(dc, figureFont_.get());
  ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
  ::SetBkColor(dc, RGB(255, 255, 255));
  ::SetBkMode(dc, OPAQUE);
  ::TextOutW(dc, 2, 2, text.c_str(), static_cast<int>(text.size()));
}

// The preview draws through a DC of the host's window, not clipping its
// children, over the place where our child lies: where the host runs in
// another process, Wine shows nothing of what a child draws through its own
// DC. On Windows the pixels land in the same place either way.
void TROLLIMARSaver::PresentFrame() {
  Bitmap& frame = *frameBitmap_;
  const WindowDc window = Previewing() ? WindowDc(previewParent_, DCX_CACHE | DCX_CLIPSIBLINGS) : WindowDc(Handle());
  SelectedPalette palette;
  if (frame.Format() == PixelFormat::pf8bit) {
    palette = SelectedPalette(window.get(), frame.Palette());
    ::RealizePalette(window.get());
  }
  for (const std::unique_ptr<EnlargedPicture>& picture : pictures_) {
    const XrgbView screen = picture->bitmap.View();
    picture->presenter.Present(
        frame.View(), FramePlacement{true, 0, 0, screen.width, screen.height},
        ScreenView{screen.pixels, screen.stride, screen.width, screen.height, ScreenFormat::Xrgb8888});
  }
  // Monitors that show nothing keep the window's black.
  for (const MonitorShow& show : run_->MonitorShows()) {
    if (show.black) continue;
    const MonitorRect& monitor = show.monitor;
    const FramePlacement& placement = show.placement;
    if (!placement.stretched) {
      ::BitBlt(window.get(), monitor.left + placement.left, monitor.top + placement.top, frame.Width(), frame.Height(),
               frame.Dc(), 0, 0, SRCCOPY);
    } else if (const EnlargedPicture* picture = PictureFor(monitor.width, monitor.height)) {
      ::BitBlt(window.get(), monitor.left, monitor.top, monitor.width, monitor.height, picture->bitmap.Dc(), 0, 0,
               SRCCOPY);
    } else {
      ::StretchBlt(window.get(), monitor.left, monitor.top, monitor.width, monitor.height, frame.Dc(), 0, 0,
                   frame.Width(), frame.Height(), SRCCOPY);
    }
  }
}

// The frames keep to a schedule one period apart: a frame that starts a
// little after its scheduled start (the last wait of the frame before woke
// late, or the loop took a moment) has its period counted from the scheduled
// start, so such delays do not add up and lower the rate below the cap. A
// frame late by a whole period or more starts a new schedule, and so does the
// first frame after the display was off.
uint64_t TROLLIMARSaver::ScheduledFrameStart(uint64_t nowCounts, bool restart) {
  if (framesShown_ == 0 || restart || nowCounts - nextFrameCounts_ >= periodCounts_) nextFrameCounts_ = nowCounts;
  const uint64_t start = nextFrameCounts_;
  nextFrameCounts_ += periodCounts_;
  return start;
}

// Sleeps until a message comes or the period is over, handling the messages
// as they come. A frame that used its whole period handles none here; a wrap
// of the tick count ends the wait. The period is timed on the performance
// counter: the system's sleeps end a little after the whole milliseconds
// asked for, so the last fraction of a millisecond is waited out by giving
// the processor away instead of by a sleep that would overshoot it.
void TROLLIMARSaver::WaitOutFrame(uint32_t frameStartTick, uint64_t frameStartCounts) {
  const auto nextStep = [&] {
    return NextFrameWait(PerformanceCount(), frameStartCounts, periodCounts_, countsPerSecond_, ::timeGetTime(),
                         frameStartTick);
  };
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
// Our own windows (an error box) do not count.
void TROLLIMARSaver::OnForegroundLost() {
  if (Previewing()) return;
  foregroundLost_ = true;
  if (!InMouseGrace(::timeGetTime(), startTick_)) app_.Terminate();
}

bool TROLLIMARSaver::IsOwnWindow(HWND window) {
  DWORD process = 0;
  return window != nullptr && ::GetWindowThreadProcessId(window, &process) != 0 && process == ::GetCurrentProcessId();
}

// A paint shows the last frame again (the saver's black background is the
// class brush's); before the first frame there is nothing to show.
LRESULT TROLLIMARSaver::OnPaint() {
  const PaintDc paint(Handle());
  if (framesShown_ > 0 && !(displayPower_ && displayPower_->DisplayOff())) PresentFrame();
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
