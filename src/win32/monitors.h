// The displays as the system reports them now, for the core to lay the saver
// window over.
#pragma once

#include "display_layout.h"

namespace rollimar {

// The virtual screen and the primary's size from GetSystemMetrics, and every
// monitor from EnumDisplayMonitors with GetMonitorInfoW.
DisplayLayout MeasureDisplays();

}  // namespace rollimar
