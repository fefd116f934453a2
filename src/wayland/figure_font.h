// The frame-rate figure's text as a mask, from a small digit font of our own
// (a compositor has no fonts to lend): 5 x 7 glyphs, one pixel apart, with a
// pixel of cell around them.
#pragma once

#include <string>

#include "frame_figure.h"

namespace rollimar::wayland {

// Digits and spaces; any other character is left blank.
FigureMask RasterizeFigure(const std::string& text);

}  // namespace rollimar::wayland
