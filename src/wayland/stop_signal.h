// The stop signals: SIGTERM (the idle daemon's way to stop a program), SIGINT,
// SIGHUP and SIGQUIT set the one flag the run looks at and wake its wait
// through a pipe, so each is an ordinary end. Where the run cannot look (a
// round trip to a compositor that does not answer), a short grace time after
// the signal ends the process directly. SIGPIPE is ignored: a compositor that
// went away is seen as a failed write and reported.
#pragma once

namespace rollimar::wayland {

// Installs the handlers without SA_RESTART. It runs before main already, so
// that a signal right after the start is an ordinary end too; calling it
// again changes nothing.
void InstallStopHandlers();

bool StopRequested();

// The end of a pipe that becomes readable on a stop signal, for poll.
int StopWakeFd();

}  // namespace rollimar::wayland
