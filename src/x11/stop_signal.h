// The stop signals: SIGTERM (the daemon stops its programs with it), SIGINT,
// SIGHUP, SIGQUIT and SIGPIPE set the one flag the run looks at, so each is
// an ordinary end. Where the run cannot look (Xlib waits for a server that
// does not answer), a short grace time after the signal ends the process
// directly, together with a running image helper's process group. SIGUSR1,
// a locker's reset of its saver, is taken and changes nothing: the picture
// is the desktop saved at the start, and the run goes on with it.
#pragma once

#include <sys/types.h>

namespace rollimar::x11 {

// Installs the handlers without SA_RESTART, so that a sleep ends at once.
// It runs before main already, so that a signal right after the start is
// an ordinary end too; calling it again changes nothing.
void InstallStopHandlers();

bool StopRequested();

// The process group of the image helper while it runs (0 when none): it is
// ended with the process when the grace time runs out.
void SetHelperGroup(pid_t group);

// Ends the process at once with `code`, and a running image helper with it:
// for when the run cannot go on (the X server went away).
[[noreturn]] void EndNow(int code);

}  // namespace rollimar::x11
