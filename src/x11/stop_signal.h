// SIGTERM and SIGINT (the daemon stops its programs with SIGTERM) set the one
// flag the frame loop looks at; the handler does nothing else.
#pragma once

namespace rollimar::x11 {

// Installs the handlers without SA_RESTART, so that a sleep ends at once.
void InstallStopHandlers();

bool StopRequested();

}  // namespace rollimar::x11
