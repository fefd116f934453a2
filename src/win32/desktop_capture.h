// The desktop snapshot: the primary display copied once, before the saver
// window shows, in the saver's working pixel format.
#pragma once

#include <cstdint>
#include <optional>

#include "bitmap.h"

namespace rollimar {

// The primary display's top-left width x height copied into `capture`: a
// palette display of exactly 8 bits in its system palette, every other depth
// in 16-bit 5-6-5. Gives the display's bits per pixel.
int CaptureDesktop(int32_t width, int32_t height, std::optional<Bitmap>& capture);

// The display's bits per pixel now.
int ScreenBitsPerPixel();

}  // namespace rollimar
