// The options dialog in both languages at 96, 144 and 192 dpi (told to it
// as the system tells a window that moved to another monitor): every text
// fits its control in the control's own font, the caption labels end before
// their bars, everything stays inside the form, and the font is the
// language's at that dpi.
#include "FrmOption.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app.h"
#include "dpi_fonts.h"
#include "handles.h"
#include "texts.h"

namespace rollimar {
namespace {

// What a check box draws before its caption, and a push button or a group
// box around it, at 96 dpi.
constexpr int kCheckBoxIndent = 16;
constexpr int kButtonMargin = 4;
constexpr int kGroupIndent = 16;

struct Control {
  HWND window;
  std::wstring cls;
  std::wstring text;
  DWORD style;
  RECT rect;  // in the form's client area
};

std::vector<Control> ControlsOf(HWND form) {
  std::vector<Control> controls;
  for (HWND child = ::GetWindow(form, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[64] = {};
    ::GetClassNameW(child, cls, 64);
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(child)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(child, text.data(), static_cast<int>(text.size()))));
    RECT rect{};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&rect), 2);
    controls.push_back({child, cls, text, static_cast<DWORD>(::GetWindowLongPtrW(child, GWL_STYLE)), rect});
  }
  return controls;
}

// The caption as drawn: "&" marks the accelerator and is not drawn.
std::wstring Drawn(const std::wstring& caption) {
  std::wstring drawn;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == L'&' && i + 1 < caption.size()) ++i;
    drawn += caption[i];
  }
  return drawn;
}

SIZE TextExtent(HWND control, const std::wstring& text) {
  const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
  const WindowDc dc(control);
  const SelectedObject selected(dc.get(), font);
  SIZE extent{};
  ::GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &extent);
  return extent;
}

TEXTMETRICW FontMetrics(HWND control, LOGFONTW& font) {
  const auto handle = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
  ::GetObjectW(handle, sizeof font, &font);
  const WindowDc dc(control);
  const SelectedObject selected(dc.get(), handle);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc.get(), &metrics);
  return metrics;
}

bool IsClass(const Control& control, const wchar_t* cls) { return ::lstrcmpiW(control.cls.c_str(), cls) == 0; }

class OptionsLayoutTest : public ::testing::TestWithParam<texts::Language> {
 protected:
  void SetUp() override { texts::ChooseLanguage(GetParam()); }
  void TearDown() override { texts::ChooseLanguage(texts::Language::Japanese); }
};

TEST_P(OptionsLayoutTest, EveryTextFitsItsControlAtEachDpi) {
  Application app(texts::kAppTitle);
  TFormOption form(app);
  form.Create();
  int heightAt96 = 0;
  for (const int dpi : {96, 144, 192}) {
    SCOPED_TRACE("at " + std::to_string(dpi) + " dpi");
    RECT suggested{};
    ::GetWindowRect(form.Handle(), &suggested);
    ::SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT client{};
    ::GetClientRect(form.Handle(), &client);
    const std::vector<Control> controls = ControlsOf(form.Handle());
    ASSERT_EQ(controls.size(), 13u);

    LOGFONTW font{};
    const TEXTMETRICW metrics = FontMetrics(controls.front().window, font);
    if (GetParam() == texts::Language::Japanese) {
      EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET);
      EXPECT_EQ(font.lfHeight, ScaleToDpi(-12, dpi));
    } else {
      NONCLIENTMETRICSW system{};
      system.cbSize = sizeof system;
      ASSERT_TRUE(::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof system, &system, 0));
      EXPECT_STREQ(font.lfFaceName, system.lfMessageFont.lfFaceName);
    }
    // The font follows the dpi, give or take the rounding of its cells.
    if (dpi == 96) heightAt96 = metrics.tmHeight;
    EXPECT_GE(metrics.tmHeight, heightAt96 * dpi / 96 - 2);

    for (const Control& control : controls) {
      SCOPED_TRACE(control.cls + L" \"" + control.text + L"\"");
      const RECT& r = control.rect;
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom);
      if (control.text.empty() || IsClass(control, TRACKBAR_CLASSW)) continue;
      const SIZE text = TextExtent(control.window, Drawn(control.text));
      const int width = r.right - r.left;
      const int height = r.bottom - r.top;
      const DWORD type = control.style & BS_TYPEMASK;
      int room = width;
      if (IsClass(control, L"Button") && type == BS_AUTOCHECKBOX) room -= ScaleToDpi(kCheckBoxIndent, dpi);
      if (IsClass(control, L"Button") && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)) {
        room -= 2 * ScaleToDpi(kButtonMargin, dpi);
      }
      if (IsClass(control, L"Button") && type == BS_GROUPBOX) room -= ScaleToDpi(kGroupIndent, dpi);
      EXPECT_LE(text.cx, room) << "wide";
      EXPECT_LE(text.cy, height) << "high";
    }
    // The caption labels (created right before their bars) end where the
    // bars begin at the latest.
    for (std::size_t i = 0; i + 1 < controls.size(); ++i) {
      if (IsClass(controls[i], L"Static") && IsClass(controls[i + 1], TRACKBAR_CLASSW)) {
        EXPECT_LE(controls[i].rect.right, controls[i + 1].rect.left) << controls[i].text;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, OptionsLayoutTest,
                         ::testing::Values(texts::Language::Japanese, texts::Language::English),
                         [](const auto& testInfo) {
                           return testInfo.param == texts::Language::Japanese ? "Japanese" : "English";
                         });

}  // namespace
}  // namespace rollimar
