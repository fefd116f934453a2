// The road trial's cost clock, GetProcessTimes, and its conditions: whether
// the Direct3D presenter could be set up and on what adapter, and whether
// the session is a remote one.
#include "trial_measures.h"

#include "d3d_presenter.h"

namespace rollimar {

TrialConditions TrialConditionsFor(const D3DPresenter& presenter) {
  return TrialConditions{!presenter.Failed(), presenter.SoftwareAdapter(), ::GetSystemMetrics(SM_REMOTESESSION) != 0};
}

uint64_t ProcessCpuTime() {
  FILETIME creation, exit, kernel, user;
  if (!::GetProcessTimes(::GetCurrentProcess(), &creation, &exit, &kernel, &user)) return 0;
  const auto ticks = [](const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  return ticks(kernel) + ticks(user);
}

}  // namespace rollimar
