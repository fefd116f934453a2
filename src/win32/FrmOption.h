// The options dialog TFormOption: shows the stored settings in two track bars
// and four check boxes, stores them on OK and ends the program; Cancel, Esc,
// the close box and Alt+F4 end it without storing.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "app.h"
#include "handles.h"
#include "settings.h"
#include "texts.h"
#include "window.h"

namespace rollimar {

class TFormOption : public BaseWindow<TFormOption> {
 public:
  explicit TFormOption(Application& app);
  ~TFormOption();

  // Builds the window and its controls, runs FormCreate (an error there is
  // shown in the error box and leaves the controls as built), then shows the
  // dialog centred on the screen with the focus on TBWidth.
  void Create();

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // How a control's place follows the texts (see Layout).
  enum class Fit {
    kPlace,        // its place, scaled
    kCaption,      // a caption label: as wide as its caption
    kAfterLabels,  // right of the caption labels: moved right as far as they need
    kStretch,      // as wide as the form makes room for
    kCheckBox,     // as kStretch, and wide enough for its caption
    kRightEdge,    // kept at the form's right edge
  };

  // A control and its place in the form's client area at 96 dpi.
  struct PlacedControl {
    HWND window;
    RECT place;
    Fit fit;
    // A label or a check box: at least as high as the font.
    bool holdsText;
  };

  // One control of the form, in creation order: which member holds it, its
  // window class, caption (none for null), style, id, place at 96 dpi and
  // fit; a track bar names the stored setting its positions stand for.
  struct ControlRow {
    HWND TFormOption::*handle;
    const wchar_t* className;
    std::string_view texts::TextTable::*caption;
    DWORD style;
    int id;
    RECT place;
    Fit fit;
    const StoredValue* setting;
  };
  static std::span<const ControlRow> ControlTable();

  HWND AddControl(const ControlRow& row, const wchar_t* caption);
  // Its positions from 0 to the setting's highest, one step each.
  HWND AddTrackBar(const ControlRow& row, const StoredValue& setting);
  void CreateControls();
  void CentreOnScreen();
  void Layout(int dpi);
  int Position(HWND trackBar) const;
  bool Checked(HWND checkBox) const;

  void FormCreate();
  void TBWidthChange();
  void TBFPSChange();
  void BOkClick();
  void BCancelClick();

  LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
  LRESULT OnHScroll(LPARAM lParam);
  LRESULT OnActivate(WPARAM wParam);
  LRESULT OnNextDialogControl(WPARAM wParam, LPARAM lParam);
  LRESULT OnDpiChanged(WPARAM wParam, LPARAM lParam);
  void MakeDefaultButton(HWND button);

  // The controls, in the order the form declares them. The window owns
  // them: they go when it goes.
  HWND GOption = nullptr;
  HWND BOk = nullptr;
  HWND BCancel = nullptr;
  HWND LFPS = nullptr;
  HWND TBFPS = nullptr;
  HWND LFPSInspect = nullptr;
  HWND CFullScreen = nullptr;
  HWND CShowFPS = nullptr;
  HWND CResample = nullptr;
  HWND LWidth = nullptr;
  HWND TBWidth = nullptr;
  HWND LWidthInspect = nullptr;
  HWND CStopSampleMode = nullptr;

  // The settings being edited: loaded by FormCreate, stored by BOkClick.
  TSaverSettings settings_{};
  std::vector<PlacedControl> controls_;
  UniqueFont font_;
  // The control that had the focus when the dialog was last deactivated.
  HWND lastFocus_ = nullptr;
};

// Runs the dialog as the program's only window until it ends the program;
// returns the exit code.
int RunOptionsDialog(Application& app);

}  // namespace rollimar
