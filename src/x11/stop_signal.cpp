// The stop flag, its signal handlers and the grace timer.
#include "stop_signal.h"

#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace rollimar::x11 {

namespace {

// The run notices the flag within a frame and ends in a few milliseconds;
// the daemon expects its programs gone within 100 ms of the signal.
constexpr long kGraceMs = 60;

volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t helperGroup = 0;

void OnStopSignal(int) {
  if (stopRequested != 0) return;
  stopRequested = 1;
  itimerval grace{};
  grace.it_value.tv_usec = kGraceMs * 1000;
  setitimer(ITIMER_REAL, &grace, nullptr);
}

// The run did not come back to its flag in time: it waits in Xlib. Nothing
// of ours outlives the process but the helper; the server frees the rest.
void OnGraceOver(int) { EndNow(0); }

// A reset asks for nothing the run would do otherwise.
void OnReset(int) {}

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
  Install(SIGALRM, OnGraceOver);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) Install(signal, OnStopSignal);
  Install(SIGUSR1, OnReset);
}

void EndNow(int code) {
  if (const pid_t group = helperGroup; group > 0) kill(-group, SIGKILL);
  _exit(code);
}

bool StopRequested() { return stopRequested != 0; }

void SetHelperGroup(pid_t group) { helperGroup = group; }

}  // namespace rollimar::x11
