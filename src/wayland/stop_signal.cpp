// The stop flag, its wake-up pipe, its signal handlers and the grace timer.
#include "stop_signal.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace rollimar::wayland {

namespace {

// The run notices the flag within a few milliseconds; an idle daemon expects
// its programs gone within 100 ms of the signal.
constexpr long kGraceMs = 60;

volatile std::sig_atomic_t stopRequested = 0;
int wakePipe[2] = {-1, -1};

void OnStopSignal(int) {
  if (stopRequested != 0) return;
  stopRequested = 1;
  const int saved = errno;
  if (wakePipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
  }
  itimerval grace{};
  grace.it_value.tv_usec = kGraceMs * 1000;
  setitimer(ITIMER_REAL, &grace, nullptr);
  errno = saved;
}

// The run did not come back to its flag in time: it waits on the compositor.
// The compositor frees what the connection held.
void OnGraceOver(int) { _exit(0); }

void Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(signal, &action, nullptr);
}

[[gnu::constructor]] void InstallBeforeMain() { InstallStopHandlers(); }

}  // namespace

void InstallStopHandlers() {
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  Install(SIGALRM, OnGraceOver);
  Install(SIGPIPE, SIG_IGN);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) Install(signal, OnStopSignal);
}

bool StopRequested() { return stopRequested != 0; }

int StopWakeFd() { return wakePipe[0]; }

}  // namespace rollimar::wayland
