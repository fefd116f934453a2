// The Direct3D 11 presenter: DLLs loaded by path from the system folder, the
// device on the default (hardware) adapter, the swap chain, the two shaders
// compiled at run time, and the per-frame upload and draws. A failed call
// ends the presenter for good; the caller presents with GDI from then on.
#include "d3d_presenter.h"

#include <d3d11.h>
#include <d3dcompiler.h>
#include <dxgi1_2.h>

#include <cstdio>
#include <cstring>

#include "enlarge.h"
#include "gpu_sampling.h"
#include "unicode.h"

namespace rollimar {

namespace {

// A texture of the frame's size in the back buffer's format.
D3D11_TEXTURE2D_DESC FrameSizedTexture(const D3DPresenterSetup& setup, D3D11_USAGE usage, UINT bindFlags,
                                       UINT cpuAccessFlags) {
  D3D11_TEXTURE2D_DESC description{};
  description.Width = static_cast<UINT>(setup.frameWidth);
  description.Height = static_cast<UINT>(setup.frameHeight);
  description.MipLevels = 1;
  description.ArraySize = 1;
  description.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  description.SampleDesc.Count = 1;
  description.Usage = usage;
  description.BindFlags = bindFlags;
  description.CPUAccessFlags = cpuAccessFlags;
  return description;
}

// The full-screen triangle of a viewport, from the vertex number alone:
// (-1, 1), (3, 1), (-1, -3), clockwise on the screen.
constexpr char kVertexShader[] = R"(
float4 main(uint id : SV_VertexID) : SV_Position {
  float2 corner = float2((id << 1) & 2, id & 2);
  return float4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
}
)";

// The texel ⌊(p − offset)·scale − bias⌋ per axis, p the pixel's centre in
// the back buffer (the subtraction of whole numbers from halves is exact);
// black outside the frame. `precise` keeps the multiply and the subtract two
// roundings in this order, as the CPU's copy of the rule (ShaderTexelIndex)
// that the tests check against EnlargedSourceIndex.
constexpr char kPixelShader[] = R"(
cbuffer Placement : register(b0) {
  float2 offset;
  float2 scale;
  float2 bias;
  float2 size;
};
Texture2D<float4> frame : register(t0);
float4 main(float4 position : SV_Position) : SV_Target {
  precise float2 texel = floor((position.xy - offset) * scale - bias);
  if (texel.x < 0.0 || texel.y < 0.0 || texel.x >= size.x || texel.y >= size.y) return float4(0.0, 0.0, 0.0, 1.0);
  return float4(frame.Load(int3(texel, 0)).rgb, 1.0);
}
)";

// Must match the shader's cbuffer Placement field by field, since DrawShow copies it there as raw
// bytes. The four float2 pairs fill two 16-byte rows, 32 bytes in all, without gaps.
struct Placement {
  float offset[2];
  float scale[2];
  float bias[2];
  float size[2];
};
static_assert(sizeof(Placement) % 16 == 0, "constant buffers come in 16-byte rows");

// A failed call inside the presenter; it never leaves this file.
struct D3DError {
  // Names the failed call or condition; Fail appends " failed: " and the code, so the text should
  // read well in front of that.
  std::string what;
  HRESULT code;
};

// Only failure codes throw. Success codes other than S_OK pass, so a caller that cares about one
// must look at the result itself.
void Check(HRESULT code, const char* what) {
  if (FAILED(code)) throw D3DError{what, code};
}

// The hexadecimal value comes first and a known name follows, as in "0x80004005 (E_FAIL)"; a code
// outside the list gives the number alone. The number takes 10 characters and its terminator,
// which fits the 16 of the buffer.
std::string CodeText(HRESULT code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
  const char* name = nullptr;
  switch (code) {
    case DXGI_ERROR_DEVICE_REMOVED: name = "DXGI_ERROR_DEVICE_REMOVED"; break;
    case DXGI_ERROR_DEVICE_RESET: name = "DXGI_ERROR_DEVICE_RESET"; break;
    case DXGI_ERROR_DEVICE_HUNG: name = "DXGI_ERROR_DEVICE_HUNG"; break;
    case DXGI_ERROR_DRIVER_INTERNAL_ERROR: name = "DXGI_ERROR_DRIVER_INTERNAL_ERROR"; break;
    case DXGI_ERROR_UNSUPPORTED: name = "DXGI_ERROR_UNSUPPORTED"; break;
    case DXGI_ERROR_INVALID_CALL: name = "DXGI_ERROR_INVALID_CALL"; break;
    case E_OUTOFMEMORY: name = "E_OUTOFMEMORY"; break;
    case E_INVALIDARG: name = "E_INVALIDARG"; break;
    case E_FAIL: name = "E_FAIL"; break;
    default: break;
  }
  return name == nullptr ? std::string(hex) : std::string(hex) + " (" + name + ")";
}

// From the system folder only, never from the saver's own or the current one.
UniqueModule LoadSystemLibrary(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  // Zero means the call failed; MAX_PATH or more means the folder did not fit and the value is the
  // size needed, so the buffer must not be read in either case.
  if (length == 0 || length >= MAX_PATH) throw D3DError{"GetSystemDirectory", HRESULT_FROM_WIN32(::GetLastError())};
  const std::wstring path = std::wstring(folder, length) + L"\\" + name;
  UniqueModule module(::LoadLibraryW(path.c_str()));
  if (!module) {
    // Read before anything else can change it.
    const DWORD error = ::GetLastError();
    throw D3DError{"LoadLibrary " + ToUtf8(name), HRESULT_FROM_WIN32(error)};
  }
  return module;
}

// The caller supplies the exact function type, which nothing here can check. The pointer is good
// only while the module stays loaded.
template <typename Function>
Function ProcAddress(const UniqueModule& module, const char* name) {
  const FARPROC address = ::GetProcAddress(module.get(), name);
  if (address == nullptr)
    throw D3DError{std::string("GetProcAddress ") + name, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)};
  return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

// Both shaders have "main" as entry point and differ in the target. Strict IEEE arithmetic is
// asked for because the pixel shader's texel rule depends on exact rounding.
UniqueCom<ID3DBlob> Compile(pD3DCompile compile, const char* source, const char* target) {
  UniqueCom<ID3DBlob> code;
  UniqueCom<ID3DBlob> errors;
  const HRESULT result =
      compile(source, std::strlen(source), "rollimar", nullptr, nullptr, "main", target,
              D3DCOMPILE_IEEE_STRICTNESS | D3DCOMPILE_OPTIMIZATION_LEVEL3, 0, code.put(), errors.put());
  if (FAILED(result)) {
    std::string what = std::string("D3DCompile ") + target;
    // The compiler's messages go into the error text when there are any; a failure may come
    // without them.
    if (errors)
      what += ": " + std::string(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
    throw D3DError{what, result};
  }
  return code;
}

// The system's basic render driver, the software adapter every Windows has.
constexpr UINT kBasicRenderVendor = 0x1414;
constexpr UINT kBasicRenderDevice = 0x8c;

}  // namespace

struct D3DPresenter::Device {
  explicit Device(const D3DPresenterSetup& setup);
  ~Device() {
    if (context_) context_->ClearState();
  }

  void CreateDevice();
  void ReadAdapter(IDXGIAdapter* dxgiAdapter);
  void CreateSwapChain();
  bool CreateFlipSwapChain(IDXGIFactory1* factory);
  void CreateLegacySwapChain(IDXGIFactory1* factory);
  void EnsureSwapChain();
  void CreateTarget();
  void CreateShaders();
  void CreateFrame();
  void WarmUp();
  void AwaitDrawing();
  void Upload(const FrameView& frame);
  void BindPipeline();
  void DrawShow(const MonitorShow& show);
  void PresentNow();
  void ResizeTo(int32_t newWidth, int32_t newHeight);
  std::vector<uint32_t> ReadBack();

  void Fail(const D3DError& error) {
    failed_ = true;
    failure_ = error.what + " failed: " + CodeText(error.code);
  }
  template <typename Step>
  bool Guard(Step&& step) {
    if (failed_) return false;
    try {
      step();
      return true;
    } catch (const D3DError& error) {
      Fail(error);
      return false;
    }
  }

  D3DPresenterSetup setup_;
  bool failed_ = false;
  std::string failure_;
  bool software_ = false;
  SwapModel model_ = SwapModel::Discard;
  std::string adapterName_;
  uint32_t presents_ = 0;

  // The DLL first, so that everything made through it goes before it.
  UniqueModule d3d11_;
  UniqueCom<ID3D11Device> device_;
  UniqueCom<ID3D11DeviceContext> context_;
  UniqueCom<IDXGIAdapter> adapter_;
  UniqueCom<IDXGISwapChain> swapChain_;
  UniqueCom<ID3D11Texture2D> backBuffer_;
  UniqueCom<ID3D11RenderTargetView> target_;
  UniqueCom<ID3D11Texture2D> staging_;
  UniqueCom<ID3D11VertexShader> vertexShader_;
  UniqueCom<ID3D11PixelShader> pixelShader_;
  UniqueCom<ID3D11Buffer> constants_;
  UniqueCom<ID3D11Texture2D> frameTexture_;
  UniqueCom<ID3D11ShaderResourceView> frameView_;
};

D3DPresenter::Device::Device(const D3DPresenterSetup& presenterSetup) : setup_(presenterSetup) {
  Guard([&] {
    if (setup_.failure.atCreation) throw D3DError{"Direct3D set-up (injected)", E_FAIL};
    if (setup_.frameWidth <= 0 || setup_.frameHeight <= 0 || setup_.width <= 0 || setup_.height <= 0) {
      throw D3DError{"Direct3D set-up for an empty frame or window", E_INVALIDARG};
    }
    CreateDevice();
    UniqueCom<IDXGIDevice> dxgiDevice;
    Check(device_->QueryInterface(IID_PPV_ARGS(dxgiDevice.put())), "QueryInterface IDXGIDevice");
    Check(dxgiDevice->GetAdapter(adapter_.put()), "IDXGIDevice::GetAdapter");
    ReadAdapter(adapter_.get());
    CreateShaders();
    CreateFrame();
    WarmUp();
  });
}

void D3DPresenter::Device::CreateDevice() {
  d3d11_ = LoadSystemLibrary(L"d3d11.dll");
  const auto create = ProcAddress<PFN_D3D11_CREATE_DEVICE>(d3d11_, "D3D11CreateDevice");
  // Shader model 4 runs on all of them.
  const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
  Check(create(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_SINGLETHREADED, levels,
               static_cast<UINT>(std::size(levels)), D3D11_SDK_VERSION, device_.put(), nullptr, context_.put()),
        "D3D11CreateDevice");
}

void D3DPresenter::Device::ReadAdapter(IDXGIAdapter* dxgiAdapter) {
  UniqueCom<IDXGIAdapter1> adapter1;
  if (SUCCEEDED(dxgiAdapter->QueryInterface(IID_PPV_ARGS(adapter1.put())))) {
    DXGI_ADAPTER_DESC1 description{};
    Check(adapter1->GetDesc1(&description), "IDXGIAdapter1::GetDesc1");
    software_ = (description.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0 ||
                (description.VendorId == kBasicRenderVendor && description.DeviceId == kBasicRenderDevice);
    adapterName_ = ToUtf8(description.Description);
    return;
  }
  DXGI_ADAPTER_DESC description{};
  Check(dxgiAdapter->GetDesc(&description), "IDXGIAdapter::GetDesc");
  software_ = description.VendorId == kBasicRenderVendor && description.DeviceId == kBasicRenderDevice;
  adapterName_ = ToUtf8(description.Description);
}

// The swap chain is made with the first frame drawn, not with the device:
// until then the window belongs to GDI alone, as it does while the trial
// measures GDI first.
void D3DPresenter::Device::EnsureSwapChain() {
  if (swapChain_) return;
  CreateSwapChain();
  CreateTarget();
}

// The flip model where the system has it (FLIP_DISCARD from Windows 10,
// FLIP_SEQUENTIAL from 8), else the discard model. Always windowed: the
// display mode stays as it is.
void D3DPresenter::Device::CreateSwapChain() {
  UniqueCom<IDXGIFactory1> factory;
  Check(adapter_->GetParent(IID_PPV_ARGS(factory.put())), "IDXGIAdapter::GetParent");
  if (!CreateFlipSwapChain(factory.get())) CreateLegacySwapChain(factory.get());
  // Alt+Enter must not take the saver into an exclusive full-screen mode.
  Check(factory->MakeWindowAssociation(setup_.window, DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER),
        "IDXGIFactory::MakeWindowAssociation");
}

// Through IDXGIFactory2 (Windows 8 on, and its platform update for 7), which
// also offers the discard model when the flip models are refused. False
// where the system has no IDXGIFactory2.
bool D3DPresenter::Device::CreateFlipSwapChain(IDXGIFactory1* factory) {
  UniqueCom<IDXGIFactory2> factory2;
  if (FAILED(factory->QueryInterface(IID_PPV_ARGS(factory2.put())))) return false;
  const struct {
    DXGI_SWAP_EFFECT effect;
    UINT buffers;
    SwapModel model;
  } tries[] = {
      {DXGI_SWAP_EFFECT_FLIP_DISCARD, 2, SwapModel::FlipDiscard},
      {DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL, 2, SwapModel::FlipSequential},
      {DXGI_SWAP_EFFECT_DISCARD, 1, SwapModel::Discard},
  };
  HRESULT result = E_FAIL;
  for (const auto& attempt : tries) {
    DXGI_SWAP_CHAIN_DESC1 description{};
    description.Width = static_cast<UINT>(setup_.width);
    description.Height = static_cast<UINT>(setup_.height);
    description.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    description.SampleDesc.Count = 1;
    description.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    description.BufferCount = attempt.buffers;
    description.Scaling = DXGI_SCALING_STRETCH;
    description.SwapEffect = attempt.effect;
    description.AlphaMode = DXGI_ALPHA_MODE_IGNORE;
    UniqueCom<IDXGISwapChain1> chain;
    result =
        factory2->CreateSwapChainForHwnd(device_.get(), setup_.window, &description, nullptr, nullptr, chain.put());
    if (SUCCEEDED(result)) {
      swapChain_.reset(chain.release());
      model_ = attempt.model;
      return true;
    }
  }
  Check(result, "IDXGIFactory2::CreateSwapChainForHwnd");
  return true;
}

// The discard model of Windows 7 without its platform update (and Vista).
void D3DPresenter::Device::CreateLegacySwapChain(IDXGIFactory1* factory) {
  DXGI_SWAP_CHAIN_DESC description{};
  description.BufferDesc.Width = static_cast<UINT>(setup_.width);
  description.BufferDesc.Height = static_cast<UINT>(setup_.height);
  description.BufferDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  description.SampleDesc.Count = 1;
  description.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  description.BufferCount = 1;
  description.OutputWindow = setup_.window;
  description.Windowed = TRUE;
  description.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
  Check(factory->CreateSwapChain(device_.get(), &description, swapChain_.put()), "IDXGIFactory::CreateSwapChain");
  model_ = SwapModel::Discard;
}

void D3DPresenter::Device::CreateTarget() {
  Check(swapChain_->GetBuffer(0, IID_PPV_ARGS(backBuffer_.put())), "IDXGISwapChain::GetBuffer");
  Check(device_->CreateRenderTargetView(backBuffer_.get(), nullptr, target_.put()), "CreateRenderTargetView");
}

// The compiler is needed only here: it goes again with its blobs.
void D3DPresenter::Device::CreateShaders() {
  const UniqueModule compiler = LoadSystemLibrary(L"d3dcompiler_47.dll");
  const auto compile = ProcAddress<pD3DCompile>(compiler, "D3DCompile");
  const UniqueCom<ID3DBlob> vertexCode = Compile(compile, kVertexShader, "vs_4_0");
  const UniqueCom<ID3DBlob> pixelCode = Compile(compile, kPixelShader, "ps_4_0");
  Check(device_->CreateVertexShader(vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(), nullptr,
                                    vertexShader_.put()),
        "CreateVertexShader");
  Check(device_->CreatePixelShader(pixelCode->GetBufferPointer(), pixelCode->GetBufferSize(), nullptr,
                                   pixelShader_.put()),
        "CreatePixelShader");
  D3D11_BUFFER_DESC description{};
  description.ByteWidth = sizeof(Placement);
  description.Usage = D3D11_USAGE_DYNAMIC;
  description.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
  description.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
  Check(device_->CreateBuffer(&description, nullptr, constants_.put()), "CreateBuffer");
}

void D3DPresenter::Device::CreateFrame() {
  const D3D11_TEXTURE2D_DESC description =
      FrameSizedTexture(setup_, D3D11_USAGE_DYNAMIC, D3D11_BIND_SHADER_RESOURCE, D3D11_CPU_ACCESS_WRITE);
  Check(device_->CreateTexture2D(&description, nullptr, frameTexture_.put()), "CreateTexture2D (frame)");
  Check(device_->CreateShaderResourceView(frameTexture_.get(), nullptr, frameView_.put()), "CreateShaderResourceView");
}

// One black frame drawn into a target of the back buffer's format and
// waited for, on the thread that makes the device: a renderer compiles the
// shaders for their first draw (Mesa's llvmpipe under Wine takes some 60 ms
// there), and the first frame on the screen would wait for that.
void D3DPresenter::Device::WarmUp() {
  const D3D11_TEXTURE2D_DESC description = FrameSizedTexture(setup_, D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET, 0);
  UniqueCom<ID3D11Texture2D> texture;
  Check(device_->CreateTexture2D(&description, nullptr, texture.put()), "CreateTexture2D (warm-up)");
  Check(device_->CreateRenderTargetView(texture.get(), nullptr, target_.put()), "CreateRenderTargetView (warm-up)");
  std::vector<uint8_t> black(static_cast<std::size_t>(setup_.frameWidth) * 2 * setup_.frameHeight);
  Upload(FrameView{black.data(), setup_.frameWidth * 2, setup_.frameWidth, setup_.frameHeight, PixelFormat::pf16bit});
  BindPipeline();
  DrawShow(MonitorShow{{0, 0, setup_.frameWidth, setup_.frameHeight}, false, {}});
  AwaitDrawing();
  context_->OMSetRenderTargets(0, nullptr, nullptr);
  target_.reset();
}

// Until the device has done what it was given, or for a second at most.
void D3DPresenter::Device::AwaitDrawing() {
  D3D11_QUERY_DESC description{};
  description.Query = D3D11_QUERY_EVENT;
  UniqueCom<ID3D11Query> done;
  Check(device_->CreateQuery(&description, done.put()), "CreateQuery");
  context_->End(done.get());
  const ULONGLONG deadline = ::GetTickCount64() + 1000;
  for (;;) {
    const HRESULT result = context_->GetData(done.get(), nullptr, 0, 0);
    Check(result, "ID3D11DeviceContext::GetData");
    if (result == S_OK || ::GetTickCount64() >= deadline) return;
    ::Sleep(1);
  }
}

void D3DPresenter::Device::Upload(const FrameView& frame) {
  if (frame.format != PixelFormat::pf16bit || frame.width != setup_.frameWidth || frame.height != setup_.frameHeight) {
    throw D3DError{"Upload of a frame of another size or format", E_INVALIDARG};
  }
  D3D11_MAPPED_SUBRESOURCE mapped{};
  Check(context_->Map(frameTexture_.get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), "Map (frame)");
  for (int32_t y = 0; y < frame.height; ++y) {
    const uint8_t* in = frame.pixels + y * frame.stride;
    uint32_t* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(mapped.pData) + y * mapped.RowPitch);
    for (int32_t x = 0; x < frame.width; ++x) {
      uint16_t pixel;
      std::memcpy(&pixel, in + 2 * x, sizeof pixel);
      out[x] = Xrgb8888From565(pixel);
    }
  }
  context_->Unmap(frameTexture_.get(), 0);
}

// The back buffer as the target, cleared to black, and the shaders with the
// frame and the placement: every monitor's draw then sets only its viewport
// and placement.
void D3DPresenter::Device::BindPipeline() {
  ID3D11RenderTargetView* const targets[] = {target_.get()};
  context_->OMSetRenderTargets(1, targets, nullptr);
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  context_->ClearRenderTargetView(target_.get(), black);
  context_->IASetInputLayout(nullptr);
  context_->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  context_->VSSetShader(vertexShader_.get(), nullptr, 0);
  context_->PSSetShader(pixelShader_.get(), nullptr, 0);
  ID3D11ShaderResourceView* const views[] = {frameView_.get()};
  context_->PSSetShaderResources(0, 1, views);
  ID3D11Buffer* const buffers[] = {constants_.get()};
  context_->PSSetConstantBuffers(0, 1, buffers);
}

// Stretched: the monitor is the viewport and the frame is enlarged over it.
// 1:1: the whole back buffer is the viewport, as GDI's copy of the frame is
// clipped by the window only.
void D3DPresenter::Device::DrawShow(const MonitorShow& show) {
  if (show.black) return;
  const MonitorRect& monitor = show.monitor;
  Placement placement{};
  D3D11_VIEWPORT viewport{};
  viewport.MaxDepth = 1.0f;
  placement.size[0] = static_cast<float>(setup_.frameWidth);
  placement.size[1] = static_cast<float>(setup_.frameHeight);
  if (show.placement.stretched) {
    if (!CanEnlarge(setup_.frameWidth, setup_.frameHeight, monitor.width, monitor.height)) {
      throw D3DError{"Stretching the frame over a monitor smaller than it", E_INVALIDARG};
    }
    const SamplingAxis columns = StretchedAxis(setup_.frameWidth, monitor.width);
    const SamplingAxis rows = StretchedAxis(setup_.frameHeight, monitor.height);
    placement = Placement{{static_cast<float>(monitor.left), static_cast<float>(monitor.top)},
                          {columns.scale, rows.scale},
                          {columns.bias, rows.bias},
                          {placement.size[0], placement.size[1]}};
    viewport.TopLeftX = static_cast<float>(monitor.left);
    viewport.TopLeftY = static_cast<float>(monitor.top);
    viewport.Width = static_cast<float>(monitor.width);
    viewport.Height = static_cast<float>(monitor.height);
  } else {
    placement = Placement{
        {static_cast<float>(monitor.left + show.placement.left), static_cast<float>(monitor.top + show.placement.top)},
        {1.0f, 1.0f},
        {0.0f, 0.0f},
        {placement.size[0], placement.size[1]}};
    viewport.Width = static_cast<float>(setup_.width);
    viewport.Height = static_cast<float>(setup_.height);
  }
  D3D11_MAPPED_SUBRESOURCE mapped{};
  Check(context_->Map(constants_.get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), "Map (placement)");
  std::memcpy(mapped.pData, &placement, sizeof placement);
  context_->Unmap(constants_.get(), 0);
  context_->RSSetViewports(1, &viewport);
  context_->Draw(3, 0);
}

void D3DPresenter::Device::PresentNow() {
  EnsureSwapChain();
  ++presents_;
  if (setup_.failure.atPresent != 0 && presents_ == setup_.failure.atPresent) {
    throw D3DError{"IDXGISwapChain::Present (injected)", DXGI_ERROR_DEVICE_REMOVED};
  }
  const HRESULT result = swapChain_->Present(0, 0);
  // Occluded: nothing of the window is visible; not a failure.
  if (result == DXGI_STATUS_OCCLUDED) return;
  if (result == DXGI_ERROR_DEVICE_REMOVED) {
    throw D3DError{"IDXGISwapChain::Present, device removed for " + CodeText(device_->GetDeviceRemovedReason()),
                   result};
  }
  Check(result, "IDXGISwapChain::Present");
}

void D3DPresenter::Device::ResizeTo(int32_t newWidth, int32_t newHeight) {
  if (newWidth <= 0 || newHeight <= 0) throw D3DError{"Resize to an empty window", E_INVALIDARG};
  if (!swapChain_) {
    setup_.width = newWidth;
    setup_.height = newHeight;
    return;
  }
  context_->OMSetRenderTargets(0, nullptr, nullptr);
  target_.reset();
  backBuffer_.reset();
  staging_.reset();
  Check(swapChain_->ResizeBuffers(0, static_cast<UINT>(newWidth), static_cast<UINT>(newHeight), DXGI_FORMAT_UNKNOWN, 0),
        "IDXGISwapChain::ResizeBuffers");
  setup_.width = newWidth;
  setup_.height = newHeight;
  CreateTarget();
}

std::vector<uint32_t> D3DPresenter::Device::ReadBack() {
  EnsureSwapChain();
  if (!staging_) {
    D3D11_TEXTURE2D_DESC description{};
    backBuffer_->GetDesc(&description);
    description.Usage = D3D11_USAGE_STAGING;
    description.BindFlags = 0;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    description.MiscFlags = 0;
    Check(device_->CreateTexture2D(&description, nullptr, staging_.put()), "CreateTexture2D (staging)");
  }
  context_->CopyResource(staging_.get(), backBuffer_.get());
  D3D11_MAPPED_SUBRESOURCE mapped{};
  Check(context_->Map(staging_.get(), 0, D3D11_MAP_READ, 0, &mapped), "Map (staging)");
  std::vector<uint32_t> pixels(static_cast<std::size_t>(setup_.width) * static_cast<std::size_t>(setup_.height));
  for (int32_t y = 0; y < setup_.height; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch;
    for (int32_t x = 0; x < setup_.width; ++x) {
      uint32_t pixel;
      std::memcpy(&pixel, row + 4 * x, sizeof pixel);
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(setup_.width) + static_cast<std::size_t>(x)] =
          pixel & 0x00FFFFFFu;
    }
  }
  context_->Unmap(staging_.get(), 0);
  return pixels;
}

// A Direct3D failure during set-up does not throw; the caller finds it through Failed and Failure.
D3DPresenter::D3DPresenter(const D3DPresenterSetup& setup) : device_(std::make_unique<Device>(setup)) {}

// Defaulted here, where Device is a complete type that can be destroyed.
D3DPresenter::~D3DPresenter() = default;

bool D3DPresenter::Failed() const noexcept { return device_->failed_; }

const std::string& D3DPresenter::Failure() const noexcept { return device_->failure_; }

bool D3DPresenter::SoftwareAdapter() const noexcept { return device_->software_; }

SwapModel D3DPresenter::Model() const noexcept { return device_->model_; }

std::string D3DPresenter::Description() const {
  if (device_->failed_) return "Direct3D 11: " + device_->failure_;
  if (!device_->swapChain_)
    return "Direct3D 11 on " + device_->adapterName_ + (device_->software_ ? " (software)" : "");
  const char* model = device_->model_ == SwapModel::FlipDiscard      ? "flip discard"
                      : device_->model_ == SwapModel::FlipSequential ? "flip sequential"
                                                                     : "discard";
  return "Direct3D 11 on " + device_->adapterName_ + (device_->software_ ? " (software)" : "") + ", " + model +
         " swap chain";
}

bool D3DPresenter::Draw(const FrameView& frame, std::span<const MonitorShow> shows) {
  Device& d = *device_;
  return d.Guard([&] {
    d.EnsureSwapChain();
    d.Upload(frame);
    d.BindPipeline();
    for (const MonitorShow& show : shows) d.DrawShow(show);
  });
}

bool D3DPresenter::Present() {
  Device& d = *device_;
  return d.Guard([&] { d.PresentNow(); });
}

bool D3DPresenter::Resize(int32_t width, int32_t height) {
  Device& d = *device_;
  return d.Guard([&] { d.ResizeTo(width, height); });
}

// Empty when the presenter has failed or the reading itself fails, so check the size before
// indexing.
std::vector<uint32_t> D3DPresenter::ReadBackBuffer() {
  Device& d = *device_;
  std::vector<uint32_t> pixels;
  d.Guard([&] { pixels = d.ReadBack(); });
  return pixels;
}

}  // namespace rollimar
