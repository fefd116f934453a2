// The screen's and a monitor's dots per inch, lengths scaled to them, and the
// forms' font, chosen by the language of the run.
#pragma once

#include "handles.h"

namespace rollimar {

// The screen's dots per inch. Windows keeps both axes equal; this reads the
// vertical one, which font heights go by.
int ScreenDpi();

// The dpi of the monitor a window stands on, where the system tells it
// (Windows 10 1607 on); elsewhere the screen's.
int WindowDpi(HWND window);

// The dpi of a monitor, where the system tells it (Windows 8.1 on);
// elsewhere the screen's. For a window not made yet.
int MonitorDpi(HMONITOR monitor);

// A length laid out at 96 dpi, at `dpi`.
int ScaleToDpi(int length, int dpi);

// The forms' font at `dpi`, by the language of the run. Japanese: "MS UI
// Gothic", Shift-JIS, characters 12 pixels high at 96 dpi; where that face is
// missing, another Shift-JIS face, else the system's message font. English:
// the system's message font.
UniqueFont CreateFormFont(int dpi = ScreenDpi());

}  // namespace rollimar
