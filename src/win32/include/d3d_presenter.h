// Frames presented through Direct3D 11: the frame uploaded each frame into a
// texture of its own size, one full-screen triangle per monitor whose pixel
// shader reads the texel EnlargedSourceIndex picks (or the frame 1:1 at its
// place on black), and a flip-model swap chain where the system has one.
//   - d3d11.dll and d3dcompiler_47.dll are loaded at run time, so the saver
//     starts without them;
//   - every failure (a missing DLL, a device, swap-chain or present call,
//     a removed or reset device) is reported, never thrown: the caller goes
//     on with GDI;
//   - the adapter tells whether it is a software renderer.
// Direct3D's headers stay in the source file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "handles.h"
#include "pixel_format.h"
#include "presentation.h"
#include "run_environment.h"

namespace rollimar {

struct D3DPresenterSetup {
  HWND window = nullptr;
  // The window's client size: the swap chain's size.
  int32_t width = 0;
  int32_t height = 0;
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  InjectedFailure failure{};
};

enum class SwapModel { FlipDiscard, FlipSequential, Discard };

class D3DPresenter {
 public:
  // Sets up the device, the shaders and the frame texture; the swap chain
  // follows with the first Draw (or Present), so the window stays GDI's
  // until then. On a failure the presenter is Failed() and says why.
  explicit D3DPresenter(const D3DPresenterSetup& setup);
  ~D3DPresenter();
  D3DPresenter(const D3DPresenter&) = delete;
  D3DPresenter& operator=(const D3DPresenter&) = delete;

  // Once failed, always failed: every later call does nothing and says false.
  bool Failed() const noexcept;
  // What failed, with the system's code; empty while nothing has.
  const std::string& Failure() const noexcept;
  // DXGI_ADAPTER_FLAG_SOFTWARE, or the system's basic render driver.
  bool SoftwareAdapter() const noexcept;
  // Known from the first Draw on.
  SwapModel Model() const noexcept;
  // The adapter and the swap model, for a log line.
  std::string Description() const;

  // Uploads `frame` (pf16bit, the planned size, converted to XRGB on the
  // way) and draws what every monitor shows into the back buffer: black,
  // then per monitor the frame stretched over it, or 1:1 at its placement.
  // Stretching needs monitors no smaller than the frame.
  bool Draw(const FrameView& frame, std::span<const MonitorShow> shows);
  // Shows the back buffer without waiting for the display: the caller paces.
  bool Present();
  bool Show(const FrameView& frame, std::span<const MonitorShow> shows) { return Draw(frame, shows) && Present(); }
  // The window's client area has a new size.
  bool Resize(int32_t width, int32_t height);
  // The back buffer as drawn, 0x00RRGGBB rows top-down; empty on a failure.
  std::vector<uint32_t> ReadBackBuffer();

 private:
  struct Device;
  std::unique_ptr<Device> device_;
};

}  // namespace rollimar
