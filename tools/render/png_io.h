// Reading any PNG into 8-bit RGB (alpha composited on black) and writing 8-bit
// RGB PNGs, through libpng.
#pragma once

#include <string>

#include "pixels.h"

namespace rollimar {

// Throws ToolError (exit 1) when the file is missing, unreadable, not a PNG,
// damaged, or smaller than 1 x 1.
RgbImage ReadPng(const std::string& path);

// Throws ToolError (exit 1) when the file cannot be written. The bytes depend
// only on the pixels (no time stamp), so equal frames give equal files.
void WritePng(const std::string& path, const RgbImage& image);

}  // namespace rollimar
