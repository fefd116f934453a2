// D3DHost: the road trial's Direct3D 11 presenter in a process of its own,
// the saver's own program started with the host switch. What Direct3D loads
// and keeps stays in that process and goes with it when GDI wins: under Wine
// that is Mesa's rasterizer, its threads, its compiler and its buffers, more
// than a hundred megabytes that no release inside a process gives back.
//   - The saver and its host share one mapping (the frame, what every
//     monitor shows, the host's answers) and two events, all inherited by
//     the host and by no other process; the host also holds the saver's
//     process and ends when it ends, and the saver's job ends the host with
//     the saver however that ends.
//   - The host draws on a pop-up of its own over the saver window, owned by
//     it and never active, and hands the pointer's moves and clicks on that
//     pop-up to the saver window as if they were its own.
//   - Each frame is shown while the saver waits, as an in-process presenter
//     would show it; the host's CPU time, which it reads with each answer,
//     is the road's cost beside the saver's own.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "handles.h"
#include "pixel_format.h"
#include "presentation.h"
#include "run_environment.h"

namespace rollimar {

// The host's place and frames, in screen pixels.
struct D3DHostSetup {
  HWND owner = nullptr;
  RECT place{};
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
};

// The mapping the saver and its host share.
struct D3DHostChannel;

class D3DHost {
 public:
  // Starts the host, which makes its device while the caller goes on; null,
  // with `failure` saying why, when it cannot be started.
  static std::unique_ptr<D3DHost> Start(const D3DHostSetup& setup, std::string& failure);
  // Ends the host's process at once, its pop-up with it.
  ~D3DHost();
  D3DHost(const D3DHost&) = delete;
  D3DHost& operator=(const D3DHost&) = delete;

  // Whether the host has made its device (or failed to, or ended); asks
  // without waiting.
  bool Answered();
  // Once answered: failed (the host's own words, or why it ended).
  bool Failed() const noexcept { return failed_; }
  const std::string& Failure() const noexcept { return failure_; }
  bool SoftwareAdapter() const noexcept { return software_; }
  // The adapter and the swap model, for a log line.
  const std::string& Description() const noexcept { return description_; }

  // Shows the frame as D3DPresenter::Show does, the pop-up shown with the
  // first frame; false, and Failed(), when the host failed or ended.
  bool Show(const FrameView& frame, std::span<const MonitorShow> shows);
  // Has the host draw and present the frame on its hidden pop-up, without
  // waiting for it: the road's cost with nothing on the screen waiting for
  // it. False when the host is still drawing the last one, failed or ended.
  bool DrawUnseen(const FrameView& frame, std::span<const MonitorShow> shows);
  // Whether the last unseen frame is done (or the host failed, or ended);
  // asks without waiting.
  bool Drawn();
  // Hides the pop-up; the device stays.
  void Hide();
  // The host's CPU time at its last answer, in 100 ns (it reads its own
  // with each answer).
  uint64_t CpuTime() const noexcept;
  DWORD ProcessId() const noexcept;

 private:
  D3DHost() = default;
  bool Hand(const FrameView& frame, std::span<const MonitorShow> shows);
  void Post(uint32_t request);
  bool Collect(DWORD waitMs);
  void TakeAnswer();
  bool Ask(uint32_t request);
  void Lose(const std::string& why);

  UniqueHandle mapping_;
  D3DHostChannel* shared_ = nullptr;
  UniqueHandle toHost_;
  UniqueHandle toSaver_;
  UniqueHandle job_;
  UniqueHandle process_;
  DWORD processId_ = 0;
  // A request (or, from the start, the host's set-up) awaits its answer.
  bool awaiting_ = true;
  bool failed_ = false;
  bool software_ = false;
  std::string failure_;
  std::string description_;
  uint64_t cpuTime_ = 0;
};

// The switch that starts a host, the program's first argument.
inline constexpr char kD3DHostSwitch[] = "/direct3d-host";

// The host process's run, from the arguments after the switch; the exit
// code. Arguments that do not name what the saver gave end it at once.
int RunD3DHost(std::span<const std::string> arguments, const RunEnvironment& environment);

}  // namespace rollimar
