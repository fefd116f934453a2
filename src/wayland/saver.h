// One run of rollimar-wayland: connect, capture, cover every output with an
// overlay, then render on the core's frame schedule whenever an output asks
// for a frame, until a key, a button, a move after the grace, a stop
// signal, the compositor closing a surface, or --frames.
#pragma once

#include "run_environment.h"
#include "wayland_options.h"

namespace rollimar::wayland {

// The exit code: 0 for every ordinary end. Throws WaylandError (exit code 1)
// for a compositor that is missing, lacks what is needed or went away.
int RunSaver(const Options& options, const RunEnvironment& environment);

}  // namespace rollimar::wayland
