// The monitors the saver window covers, as rectangles of that window.
#pragma once

#include <cstdint>
#include <vector>

#include "handles.h"
#include "presentation.h"

namespace rollimar {

// The monitors as rectangles of a window whose top-left corner is at
// `origin` on the screen, the primary first. The primary is the one at
// (0, 0) of the primary display's size, whatever the enumeration says of it,
// so that the snapshot and the motion bounds fit it exactly.
std::vector<MonitorRect> DisplayMonitors(POINT origin, int32_t primaryWidth, int32_t primaryHeight);

}  // namespace rollimar
