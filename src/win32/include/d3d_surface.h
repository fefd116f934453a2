// The pop-up a Direct3D swap chain draws on, over the saver window and owned
// by it, in the saver's process or in its Direct3D host.
#pragma once

#include "handles.h"

namespace rollimar {

// The surface leaves the window's last column to the saver window under it,
// which shows black there as every road does (the frame's border, or the
// black around it): Wine hands a pop-up that covers a whole monitor to the
// window manager, and with none running, hiding or destroying such a window
// waits two seconds for a manager to withdraw it, in the frame step.
inline constexpr int kSurfaceShortfall = 1;

// Where the surface goes over `owner`, in screen pixels.
RECT SurfacePlace(HWND owner);

// A hidden pop-up at `place`, owned by `owner` and never active, so the keys
// still reach the saver; the pointer's moves and clicks on it go to the
// owner as if they were its own, and it shows no cursor. Under Wine a
// window that once had a swap chain keeps drawing GDI through a slower road
// after it has gone (more than half as much CPU again, most of it in the X
// server), and a child window shows nothing of Direct3D; a pop-up of its own
// goes with the swap chain and leaves the saver window as it was.
UniqueWindow CreateSurface(HWND owner, const RECT& place);

}  // namespace rollimar
