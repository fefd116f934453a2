// TFormOption: a top-level window of our own with child controls made by
// CreateWindowExW at the form's places (laid out for 96 dpi, scaled to the
// window's dpi), keyboard navigation through IsDialogMessage, and the
// handlers that move settings between the registry and the controls.
#include "FrmOption.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "dpi_fonts.h"
#include "registry_store.h"
#include "system_error.h"
#include "texts.h"
#include "unicode.h"

namespace rollimar {

namespace {

constexpr wchar_t kClassName[] = L"TFormOption";
constexpr DWORD kFormStyle = WS_CAPTION | WS_SYSMENU;
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME;
constexpr int kClientWidth = 265;
constexpr int kClientHeight = 254;
constexpr int kThumbLength = 12;
// Where a check box's caption starts at 96 dpi: after the box and the gap
// that the system draws before the text, with some room to spare.
constexpr int kCheckBoxIndent = 20;
// Where the form places both track bars before FormCreate moves them.
constexpr int kBuiltPosition = 3;

enum ControlId : int {
  kGOption = 100,
  kLWidth,
  kTBWidth,
  kLWidthInspect,
  kLFPS,
  kTBFPS,
  kLFPSInspect,
  kCFullScreen,
  kCShowFPS,
  kCResample,
  kCStopSampleMode,
};

// The group box is no parent of its controls: their places inside it are
// moved by its own place, so that every control is a child of the form and
// the dialog navigation sees them all.
constexpr RECT kGroupPlace{8, 8, 8 + 249, 8 + 209};

constexpr RECT Place(int left, int top, int width, int height) { return RECT{left, top, left + width, top + height}; }

constexpr RECT InGroup(int left, int top, int width, int height) {
  return Place(kGroupPlace.left + left, kGroupPlace.top + top, width, height);
}

// AdjustWindowRectExForDpi exists from Windows 10 1607 on; before that the
// frame has the screen's dpi.
void AdjustFrame(RECT& bounds, int dpi) {
  using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = reinterpret_cast<AdjustForDpiFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  if (adjustForDpi == nullptr || !adjustForDpi(&bounds, kFormStyle, FALSE, kFormExStyle, static_cast<UINT>(dpi))) {
    ::AdjustWindowRectEx(&bounds, kFormStyle, FALSE, kFormExStyle);
  }
}

// The size of a caption as a label or a check box draws it ("&" marks, not
// drawn).
SIZE CaptionExtent(HWND control, HFONT font) {
  std::wstring caption(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
  caption.resize(static_cast<std::size_t>(::GetWindowTextW(control, caption.data(), static_cast<int>(caption.size()))));
  const WindowDc dc(control);
  const SelectedObject selected(dc.get(), font);
  RECT extent{};
  ::DrawTextW(dc.get(), caption.c_str(), static_cast<int>(caption.size()), &extent, DT_CALCRECT | DT_SINGLELINE);
  return SIZE{extent.right - extent.left, extent.bottom - extent.top};
}

// The height of a line of text in the font.
int FontHeight(HFONT font) {
  const WindowDc dc(nullptr);
  const SelectedObject selected(dc.get(), font);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc.get(), &metrics);
  return metrics.tmHeight;
}

bool IsPushButton(HWND window) {
  return (::SendMessageW(window, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

}  // namespace

TFormOption::TFormOption(Application& app) : BaseWindow(app) {}

// The controls still use the font: the window and they go first.
TFormOption::~TFormOption() {
  if (Handle() != nullptr) ::DestroyWindow(Handle());
}

// Creation order is the tab order: the bars, the check boxes, OK, Cancel.
// Each caption label comes right before its bar, so that its accelerator
// moves the focus to that bar. BS_NOTIFY: the buttons report their focus, so
// that the one with the focus can be made the default (see
// MakeDefaultButton).
std::span<const TFormOption::ControlRow> TFormOption::ControlTable() {
  using T = texts::TextTable;
  constexpr DWORD kLabel = SS_LEFT;
  constexpr DWORD kValue = SS_CENTER | SS_NOPREFIX;
  constexpr DWORD kBar = TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS | TBS_FIXEDLENGTH | WS_TABSTOP;
  constexpr DWORD kCheckBox = BS_AUTOCHECKBOX | WS_TABSTOP;
  constexpr DWORD kOk = BS_DEFPUSHBUTTON | BS_NOTIFY | WS_TABSTOP | WS_GROUP;
  constexpr DWORD kCancel = BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP;
  static const ControlRow rows[] = {
      {&TFormOption::GOption, WC_BUTTONW, &T::optionGroup, BS_GROUPBOX | WS_GROUP, kGOption, kGroupPlace, Fit::kStretch,
       nullptr},
      {&TFormOption::LWidth, WC_STATICW, &T::optionWidthLabel, kLabel, kLWidth, InGroup(8, 32, 55, 12), Fit::kCaption,
       nullptr},
      {&TFormOption::TBWidth, TRACKBAR_CLASSW, nullptr, kBar, kTBWidth, InGroup(80, 24, 161, 21), Fit::kAfterLabels,
       &kStoredValues[kWidth]},
      {&TFormOption::LWidthInspect, WC_STATICW, nullptr, kValue, kLWidthInspect, InGroup(88, 48, 145, 12),
       Fit::kAfterLabels, nullptr},
      {&TFormOption::LFPS, WC_STATICW, &T::optionFpsLabel, kLabel, kLFPS, InGroup(8, 80, 65, 12), Fit::kCaption,
       nullptr},
      {&TFormOption::TBFPS, TRACKBAR_CLASSW, nullptr, kBar, kTBFPS, InGroup(80, 72, 161, 21), Fit::kAfterLabels,
       &kStoredValues[kFPS]},
      {&TFormOption::LFPSInspect, WC_STATICW, nullptr, kValue, kLFPSInspect, InGroup(88, 96, 145, 12),
       Fit::kAfterLabels, nullptr},
      {&TFormOption::CFullScreen, WC_BUTTONW, &T::optionFullScreen, kCheckBox, kCFullScreen, InGroup(8, 120, 233, 17),
       Fit::kCheckBox, nullptr},
      {&TFormOption::CShowFPS, WC_BUTTONW, &T::optionShowFps, kCheckBox, kCShowFPS, InGroup(8, 140, 233, 17),
       Fit::kCheckBox, nullptr},
      {&TFormOption::CResample, WC_BUTTONW, &T::optionResample, kCheckBox, kCResample, InGroup(8, 160, 233, 17),
       Fit::kCheckBox, nullptr},
      {&TFormOption::CStopSampleMode, WC_BUTTONW, &T::optionStopSample, kCheckBox, kCStopSampleMode,
       InGroup(8, 180, 233, 17), Fit::kCheckBox, nullptr},
      {&TFormOption::BOk, WC_BUTTONW, &T::optionOk, kOk, IDOK, Place(102, 224, 75, 25), Fit::kRightEdge, nullptr},
      {&TFormOption::BCancel, WC_BUTTONW, &T::optionCancel, kCancel, IDCANCEL, Place(182, 224, 75, 25), Fit::kRightEdge,
       nullptr},
  };
  return rows;
}

void TFormOption::Create() {
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES};
  ::InitCommonControlsEx(&classes);
  RegisterWindowClass(kClassName, ::GetSysColorBrush(COLOR_BTNFACE));
  const std::wstring caption = ToWide(texts::Texts().optionCaption);
  // Owned by the hidden application window, so it gets no taskbar button.
  CreateWindowOf(kClassName, caption.c_str(), kFormExStyle, kFormStyle, Place(0, 0, kClientWidth, kClientHeight),
                 app_.Handle());
  CreateControls();
  const int dpi = WindowDpi(Handle());
  font_ = CreateFormFont(dpi);
  Layout(dpi);
  CentreOnScreen();

  // The creation handler's errors end in the error box, as every handler's
  // do; the dialog then opens with its controls as built.
  try {
    FormCreate();
  } catch (const std::exception& error) {
    app_.ShowError(error);
  }

  lastFocus_ = TBWidth;
  ::ShowWindow(Handle(), SW_SHOW);
  ::SetForegroundWindow(Handle());
  ::SetFocus(TBWidth);
}

void TFormOption::CreateControls() {
  const texts::TextTable& captions = texts::Texts();
  for (const ControlRow& row : ControlTable()) {
    const std::wstring caption = row.caption != nullptr ? ToWide(captions.*row.caption) : std::wstring();
    this->*row.handle = row.setting != nullptr ? AddTrackBar(row, *row.setting) : AddControl(row, caption.c_str());
  }
}

void TFormOption::CentreOnScreen() {
  RECT bounds{};
  ::GetWindowRect(Handle(), &bounds);
  const int width = bounds.right - bounds.left;
  const int height = bounds.bottom - bounds.top;
  ::SetWindowPos(Handle(), nullptr, (::GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (::GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND TFormOption::AddControl(const ControlRow& row, const wchar_t* caption) {
  HWND control =
      ::CreateWindowExW(0, row.className, caption, WS_CHILD | WS_VISIBLE | row.style, 0, 0, 0, 0, Handle(),
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), ::GetModuleHandleW(nullptr), nullptr);
  if (control == nullptr) ThrowLastError();
  const bool holdsText = row.fit == Fit::kCheckBox || std::wstring_view(row.className) == WC_STATICW;
  controls_.push_back({control, row.place, row.fit, holdsText});
  return control;
}

HWND TFormOption::AddTrackBar(const ControlRow& row, const StoredValue& setting) {
  HWND bar = AddControl(row, L"");
  ::SendMessageW(bar, TBM_SETRANGE, FALSE, MAKELPARAM(0, setting.MaxPosition()));
  ::SendMessageW(bar, TBM_SETLINESIZE, 0, 1);
  ::SendMessageW(bar, TBM_SETPAGESIZE, 0, 1);
  ::SendMessageW(bar, TBM_SETTICFREQ, 1, 0);
  ::SendMessageW(bar, TBM_SETPOS, TRUE, kBuiltPosition);
  return bar;
}

// Places and sizes every control for `dpi`, gives it the form's font, and
// sizes the window around the client area. The places are the form's at 96
// dpi, scaled; where the texts in the font need more room, the form makes it:
// the caption labels are as wide as their captions and push the bars and
// their value labels to the right, a check box too narrow for its caption
// widens the form, and every text is at least as high as the font. Texts
// that fit the form as laid out leave every place as it is.
void TFormOption::Layout(int dpi) {
  const HFONT font = font_.get();
  int labelsEnd = 0;
  int barsStart = 0;
  int widen = 0;
  for (const PlacedControl& control : controls_) {
    const int left = ScaleToDpi(control.place.left, dpi);
    switch (control.fit) {
      case Fit::kCaption: labelsEnd = std::max<int>(labelsEnd, left + CaptionExtent(control.window, font).cx); break;
      case Fit::kAfterLabels: barsStart = barsStart == 0 ? left : std::min(barsStart, left); break;
      case Fit::kCheckBox: {
        const int needed = ScaleToDpi(kCheckBoxIndent, dpi) + CaptionExtent(control.window, font).cx;
        widen = std::max<int>(widen, needed - ScaleToDpi(control.place.right - control.place.left, dpi));
        break;
      }
      default: break;
    }
  }
  const int shift = std::max(0, labelsEnd - barsStart);
  widen = std::max(widen, shift);
  const int textHeight = FontHeight(font);

  for (const PlacedControl& control : controls_) {
    ::SendMessageW(control.window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const RECT& place = control.place;
    const int left = ScaleToDpi(place.left, dpi);
    const int top = ScaleToDpi(place.top, dpi);
    RECT bounds{left, top, left + ScaleToDpi(place.right - place.left, dpi),
                top + ScaleToDpi(place.bottom - place.top, dpi)};
    switch (control.fit) {
      case Fit::kCaption: bounds.right = bounds.left + CaptionExtent(control.window, font).cx; break;
      case Fit::kAfterLabels: ::OffsetRect(&bounds, shift, 0); break;
      case Fit::kStretch:
      case Fit::kCheckBox: bounds.right += widen; break;
      case Fit::kRightEdge: ::OffsetRect(&bounds, widen, 0); break;
      case Fit::kPlace: break;
    }
    if (control.holdsText) bounds.bottom = std::max<LONG>(bounds.bottom, bounds.top + textHeight);
    ::SetWindowPos(control.window, nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                   bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (HWND bar : {TBWidth, TBFPS}) ::SendMessageW(bar, TBM_SETTHUMBLENGTH, ScaleToDpi(kThumbLength, dpi), 0);

  RECT bounds = Place(0, 0, ScaleToDpi(kClientWidth, dpi) + widen, ScaleToDpi(kClientHeight, dpi));
  AdjustFrame(bounds, dpi);
  ::SetWindowPos(Handle(), nullptr, 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::InvalidateRect(Handle(), nullptr, TRUE);
}

int TFormOption::Position(HWND trackBar) const { return static_cast<int>(::SendMessageW(trackBar, TBM_GETPOS, 0, 0)); }

bool TFormOption::Checked(HWND checkBox) const { return ::SendMessageW(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TFormOption::FormCreate() {
  RegistryStore store;
  LoadSettings(store, settings_);
  // Setting a position reports nothing, and the loaded one may equal the
  // built one anyway: both labels are filled here.
  ::SendMessageW(TBWidth, TBM_SETPOS, TRUE, kStoredValues[kWidth].ToPosition(settings_.Width));
  TBWidthChange();
  ::SendMessageW(TBFPS, TBM_SETPOS, TRUE, kStoredValues[kFPS].ToPosition(settings_.FPS));
  TBFPSChange();
  const auto check = [](HWND box, bool checked) {
    ::SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  };
  check(CFullScreen, settings_.FullScreen);
  check(CShowFPS, settings_.ShowFPS);
  check(CResample, settings_.Resample);
  check(CStopSampleMode, settings_.StopSampleMode);
}

void TFormOption::TBWidthChange() {
  const int width = kStoredValues[kWidth].FromPosition(Position(TBWidth));
  ::SetWindowTextW(LWidthInspect, ToWide(texts::WidthInspectText(width, HeightForWidth(width))).c_str());
}

void TFormOption::TBFPSChange() {
  const int fps = kStoredValues[kFPS].FromPosition(Position(TBFPS));
  ::SetWindowTextW(LFPSInspect, ToWide(texts::FpsInspectText(fps)).c_str());
}

// A SaveSettings error skips Terminate: BaseWindow hands it to the message
// loop, which shows it in the error box, and the dialog stays open with its
// values, for OK or Cancel again.
void TFormOption::BOkClick() {
  settings_.Width = kStoredValues[kWidth].FromPosition(Position(TBWidth));
  settings_.Height = HeightForWidth(settings_.Width);
  settings_.FPS = kStoredValues[kFPS].FromPosition(Position(TBFPS));
  settings_.FullScreen = Checked(CFullScreen);
  settings_.ShowFPS = Checked(CShowFPS);
  settings_.Resample = Checked(CResample);
  settings_.StopSampleMode = Checked(CStopSampleMode);
  RegistryStore store;
  SaveSettings(store, settings_);
  app_.Terminate();
}

void TFormOption::BCancelClick() { app_.Terminate(); }

LRESULT TFormOption::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: return OnCommand(wParam, lParam);
    case WM_HSCROLL: return OnHScroll(lParam);
    case WM_ACTIVATE: return OnActivate(wParam);
    case WM_NEXTDLGCTL: return OnNextDialogControl(wParam, lParam);
    case DM_GETDEFID:
      // Enter presses OK unless a push button has the focus: then that one.
      return MAKELRESULT(::GetFocus() == BCancel ? IDCANCEL : IDOK, DC_HASDEFID);
    case WM_DPICHANGED: return OnDpiChanged(wParam, lParam);
    case WM_CLOSE:
      // The close box and Alt+F4: end without storing.
      app_.Terminate();
      return 0;
    default: return ::DefWindowProcW(Handle(), message, wParam, lParam);
  }
}

LRESULT TFormOption::OnCommand(WPARAM wParam, LPARAM lParam) {
  const auto control = reinterpret_cast<HWND>(lParam);
  switch (HIWORD(wParam)) {
    case BN_CLICKED:
      if (LOWORD(wParam) == IDOK) BOkClick();
      if (LOWORD(wParam) == IDCANCEL) BCancelClick();
      return 0;
    case BN_SETFOCUS:
      if (control == BOk || control == BCancel) MakeDefaultButton(control);
      return 0;
    case BN_KILLFOCUS:
      // The focus has moved on already; off the buttons OK is the default.
      if ((control == BOk || control == BCancel) && !IsPushButton(::GetFocus())) MakeDefaultButton(BOk);
      return 0;
    default: return 0;
  }
}

// Every scroll notification, with the position already updated.
LRESULT TFormOption::OnHScroll(LPARAM lParam) {
  const auto bar = reinterpret_cast<HWND>(lParam);
  if (bar == TBWidth) TBWidthChange();
  if (bar == TBFPS) TBFPSChange();
  return 0;
}

// Keeps the focus on a control across deactivation, as a dialog does; the
// window itself never holds it.
LRESULT TFormOption::OnActivate(WPARAM wParam) {
  if (LOWORD(wParam) == WA_INACTIVE) {
    HWND focus = ::GetFocus();
    if (focus != nullptr && ::IsChild(Handle(), focus)) lastFocus_ = focus;
  } else if (::IsWindow(lastFocus_) && ::IsChild(Handle(), lastFocus_)) {
    ::SetFocus(lastFocus_);
  }
  return 0;
}

// What the dialog manager asks of a dialog window: lParam set, focus the
// control in wParam; else the next (wParam 0) or previous tab stop. A label's
// accelerator comes this way: focus on the label, then on to the next stop.
LRESULT TFormOption::OnNextDialogControl(WPARAM wParam, LPARAM lParam) {
  HWND target =
      LOWORD(lParam) != 0 ? reinterpret_cast<HWND>(wParam) : ::GetNextDlgTabItem(Handle(), ::GetFocus(), wParam != 0);
  if (target != nullptr) ::SetFocus(target);
  return 0;
}

LRESULT TFormOption::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
  const int dpi = HIWORD(wParam);
  // The old font goes only after every control has the new one.
  UniqueFont previous = std::exchange(font_, CreateFormFont(dpi));
  Layout(dpi);
  const auto* suggested = reinterpret_cast<const RECT*>(lParam);
  ::SetWindowPos(Handle(), nullptr, suggested->left, suggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

// The push button with the focus is the default one, so that Enter presses it.
void TFormOption::MakeDefaultButton(HWND button) {
  for (HWND candidate : {BOk, BCancel}) {
    ::SendMessageW(candidate, BM_SETSTYLE, candidate == button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
}

int RunOptionsDialog(Application& app) {
  TFormOption form(app);
  form.Create();
  app.SetDialogWindow(form.Handle());
  app.Run();
  app.SetDialogWindow(nullptr);
  return 0;
}

}  // namespace rollimar
