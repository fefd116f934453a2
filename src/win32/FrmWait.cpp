// TFormWait: a raised frame around the client area and the centred message
// in the forms' font, on the button-face colour. It takes no input.
#include "FrmWait.h"

#include "dpi_fonts.h"
#include "names.h"
#include "texts.h"
#include "unicode.h"

namespace rollimar {

namespace {

constexpr wchar_t kClassName[] = L"TFormWait";
constexpr int kClientWidth = 192;
constexpr int kClientHeight = 40;
// The message label's place and size inside the client area.
constexpr RECT kLabel{8, 14, 8 + 176, 14 + 12};

}  // namespace

// Sized for the dpi of the primary monitor, where it stands.
TFormWait::TFormWait(Application& app)
    : BaseWindow(app),
      dpi_(MonitorDpi(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY))),
      font_(CreateFormFont(dpi_)) {
  RegisterWindowClass(kClassName, ::GetSysColorBrush(COLOR_BTNFACE));
  const int width = ScaleToDpi(kClientWidth, dpi_);
  const int height = ScaleToDpi(kClientHeight, dpi_);
  const int left = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int top = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  const std::wstring caption = ToWide(names::kWaitCaption);
  CreateWindowOf(kClassName, caption.c_str(), WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WS_POPUP,
                 RECT{left, top, left + width, top + height}, app.Handle());
}

void TFormWait::Show() {
  ::ShowWindow(Handle(), SW_SHOWNOACTIVATE);
  ::UpdateWindow(Handle());
  // Systems that compose windows off screen (Wine) put the painting on the
  // screen when the thread next looks at its queue; the averaging that
  // follows does not, so look once now. Nothing is taken from the queue.
  MSG message;
  ::PeekMessageW(&message, Handle(), 0, 0, PM_NOREMOVE);
}

LRESULT TFormWait::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: return OnPaint();
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return ::DefWindowProcW(Handle(), message, wParam, lParam);
  }
}

LRESULT TFormWait::OnPaint() {
  const PaintDc paint(Handle());
  RECT client;
  ::GetClientRect(Handle(), &client);
  ::DrawEdge(paint.get(), &client, EDGE_RAISED, BF_RECT);

  RECT label{ScaleToDpi(kLabel.left, dpi_), ScaleToDpi(kLabel.top, dpi_), ScaleToDpi(kLabel.right, dpi_),
             ScaleToDpi(kLabel.bottom, dpi_)};
  const SelectedObject font(paint.get(), font_.get());
  ::SetBkMode(paint.get(), TRANSPARENT);
  ::SetTextColor(paint.get(), ::GetSysColor(COLOR_WINDOWTEXT));
  const std::wstring text = ToWide(texts::Texts().waitMessage);
  ::DrawTextW(paint.get(), text.c_str(), static_cast<int>(text.size()), &label,
              DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  return 0;
}

}  // namespace rollimar
