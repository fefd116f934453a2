// Steps of a test inside the program's own message loop: a thread timer runs
// one step each period, and the loop ends after the last step, so a test can
// act on a running window and read what it did between the steps.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "app.h"

namespace rollimar {

namespace loop_steps_detail {
struct Run {
  Application* app = nullptr;
  std::vector<std::function<void()>> steps;
  std::size_t next = 0;
};
inline Run* running = nullptr;

inline void CALLBACK NextStep(HWND, UINT, UINT_PTR, DWORD) {
  if (running->next < running->steps.size()) {
    running->steps[running->next++]();
  } else {
    running->app->Terminate();
  }
}
}  // namespace loop_steps_detail

// Runs `app`'s message loop with the steps `periodMs` apart; returns how many
// steps ran before the loop ended (the program may end it first), or 0 when
// the timer could not be set.
inline std::size_t RunLoopSteps(Application& app, std::vector<std::function<void()>> steps, UINT periodMs) {
  loop_steps_detail::Run run{&app, std::move(steps), 0};
  loop_steps_detail::running = &run;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, periodMs, &loop_steps_detail::NextStep);
  if (timer == 0) {
    loop_steps_detail::running = nullptr;
    return 0;
  }
  app.Run();
  ::KillTimer(nullptr, timer);
  loop_steps_detail::running = nullptr;
  return run.next;
}

}  // namespace rollimar
