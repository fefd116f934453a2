// The Direct3D host: the saver's side (starting the host, asking it for
// frames, reading its answers and its CPU time) and the host's own run (its
// surface, its D3DPresenter and the loop that answers the saver).
#include "d3d_host.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "app.h"
#include "d3d_presenter.h"
#include "d3d_surface.h"
#include "trial_measures.h"
#include "unicode.h"

namespace rollimar {

namespace {

constexpr uint32_t kChannelMagic = 0x33444F52;  // "ROD3"
constexpr uint32_t kMostShows = 64;
// How long the saver waits for the host's answer to a request before it
// takes the host for lost; a frame takes milliseconds.
constexpr DWORD kAnswerTimeoutMs = 10'000;

enum Request : uint32_t { kNoRequest, kShowFrame, kDrawUnseen, kHideSurface };
enum Answer : uint32_t { kNoAnswer, kReady, kSetUpFailed, kShown, kShowFailed, kHidden };

}  // namespace

struct D3DHostChannel {
  uint32_t magic = kChannelMagic;
  uint32_t bytes = 0;
  // The set-up, from the saver.
  uint64_t owner = 0;
  RECT place{};
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  // A request.
  uint32_t request = kNoRequest;
  uint32_t showCount = 0;
  MonitorShow shows[kMostShows];
  // The answer.
  uint32_t answer = kNoAnswer;
  uint32_t software = 0;
  // The host's CPU time when it answered, in 100 ns: the system tells a
  // process's times to that process itself everywhere (Wine tells no one
  // else).
  uint64_t cpuTime = 0;
  char failure[512]{};
  char description[256]{};
  // The frame's rows follow, pf16bit, frameWidth pixels each.
  uint8_t* Pixels() { return reinterpret_cast<uint8_t*>(this) + sizeof *this; }
  std::ptrdiff_t Stride() const { return static_cast<std::ptrdiff_t>(frameWidth) * 2; }
};

namespace {

template <std::size_t N>
void CopyText(char (&to)[N], std::string_view text) {
  const std::size_t length = std::min(text.size(), N - 1);
  std::memcpy(to, text.data(), length);
  to[length] = '\0';
}

std::string TextOf(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

std::wstring HandleNumber(HANDLE handle) { return std::to_wstring(reinterpret_cast<uintptr_t>(handle)); }

// A job that ends its processes when its last handle goes, the saver's with
// the saver. Where the system refuses (an old system whose saver runs in a
// job already) the host still ends when it sees the saver gone.
UniqueHandle KillingJob() {
  UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
  if (!job) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) job.reset();
  return job;
}

}  // namespace

std::unique_ptr<D3DHost> D3DHost::Start(const D3DHostSetup& setup, std::string& failure) {
  std::unique_ptr<D3DHost> host(new D3DHost());
  const std::size_t bytes = sizeof(D3DHostChannel) + static_cast<std::size_t>(setup.frameWidth) * 2 *
                                                         static_cast<std::size_t>(setup.frameHeight);
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  host->mapping_.reset(
      ::CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0, static_cast<DWORD>(bytes), nullptr));
  if (host->mapping_)
    host->shared_ = static_cast<D3DHostChannel*>(::MapViewOfFile(host->mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
  host->toHost_.reset(::CreateEventW(&inherited, FALSE, FALSE, nullptr));
  host->toSaver_.reset(::CreateEventW(&inherited, FALSE, FALSE, nullptr));
  HANDLE saver = nullptr;
  ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &saver, SYNCHRONIZE, TRUE, 0);
  const UniqueHandle saverProcess(saver);
  if (host->shared_ == nullptr || !host->toHost_ || !host->toSaver_ || !saverProcess) {
    failure = "no channel to a Direct3D host (" + std::to_string(::GetLastError()) + ")";
    return nullptr;
  }
  D3DHostChannel* channel = new (host->shared_) D3DHostChannel();
  channel->bytes = static_cast<uint32_t>(bytes);
  channel->owner = reinterpret_cast<uintptr_t>(setup.owner);
  channel->place = setup.place;
  channel->frameWidth = setup.frameWidth;
  channel->frameHeight = setup.frameHeight;

  const std::wstring path = ProgramPath();
  std::wstring command = L"\"" + path + L"\" " + ToWide(kD3DHostSwitch) + L" " + HandleNumber(host->mapping_.get()) +
                         L" " + HandleNumber(host->toHost_.get()) + L" " + HandleNumber(host->toSaver_.get()) + L" " +
                         HandleNumber(saverProcess.get());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &started)) {
    failure = "the Direct3D host did not start (" + std::to_string(::GetLastError()) + ")";
    return nullptr;
  }
  host->process_.reset(started.hProcess);
  host->processId_ = started.dwProcessId;
  const UniqueHandle thread(started.hThread);
  host->job_ = KillingJob();
  if (host->job_ && !::AssignProcessToJobObject(host->job_.get(), host->process_.get())) host->job_.reset();
  ::ResumeThread(thread.get());
  return host;
}

D3DHost::~D3DHost() {
  if (process_) ::TerminateProcess(process_.get(), 0);
  if (shared_ != nullptr) ::UnmapViewOfFile(shared_);
}

DWORD D3DHost::ProcessId() const noexcept { return processId_; }

void D3DHost::Lose(const std::string& why) {
  failed_ = true;
  awaiting_ = false;
  if (failure_.empty()) failure_ = why;
}

void D3DHost::Post(uint32_t request) {
  shared_->request = request;
  shared_->answer = kNoAnswer;
  awaiting_ = true;
  ::SetEvent(toHost_.get());
}

// The answer awaited, waiting up to `waitMs` for it; sent messages (another
// thread's window calls) are handled while waiting, so no one waits on the
// saver in turn. True once nothing is awaited any more: answered, failed,
// ended, or given up after a wait.
bool D3DHost::Collect(DWORD waitMs) {
  const HANDLE waits[] = {toSaver_.get(), process_.get()};
  const DWORD start = ::GetTickCount();
  while (awaiting_) {
    const DWORD waited = ::GetTickCount() - start;
    const DWORD result =
        ::MsgWaitForMultipleObjectsEx(2, waits, waited < waitMs ? waitMs - waited : 0, QS_SENDMESSAGE, 0);
    if (result == WAIT_OBJECT_0) {
      TakeAnswer();
    } else if (result == WAIT_OBJECT_0 + 1) {
      Lose("the Direct3D host ended");
    } else if (result == WAIT_OBJECT_0 + 2) {
      MSG message;
      ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    } else if (waitMs == 0) {
      return false;
    } else if (waited >= waitMs) {
      Lose("the Direct3D host did not answer");
    }
  }
  return true;
}

void D3DHost::TakeAnswer() {
  awaiting_ = false;
  cpuTime_ = std::max(cpuTime_, shared_->cpuTime);
  switch (shared_->answer) {
    case kReady:
      software_ = shared_->software != 0;
      description_ = TextOf(shared_->description, sizeof shared_->description);
      break;
    case kSetUpFailed:
    case kShowFailed: Lose(TextOf(shared_->failure, sizeof shared_->failure)); break;
    default: break;
  }
}

bool D3DHost::Answered() { return Collect(0); }

// An unseen frame still being drawn is waited for first (it may be the last
// of the look). False when the host failed, ended or did not answer.
bool D3DHost::Ask(uint32_t request) {
  if (!Collect(kAnswerTimeoutMs) || failed_) return false;
  Post(request);
  return Collect(kAnswerTimeoutMs) && !failed_;
}

// The frame and what every monitor shows into the mapping, once the host
// has done with the last; false, and Failed(), where it cannot take them.
bool D3DHost::Hand(const FrameView& frame, std::span<const MonitorShow> shows) {
  if (!Collect(kAnswerTimeoutMs) || failed_) return false;
  if (shows.size() > kMostShows) {
    Lose("more monitors than the Direct3D host shows");
    return false;
  }
  if (frame.width != shared_->frameWidth || frame.height != shared_->frameHeight ||
      frame.format != PixelFormat::pf16bit) {
    Lose("a frame the Direct3D host was not made for");
    return false;
  }
  std::copy(shows.begin(), shows.end(), shared_->shows);
  shared_->showCount = static_cast<uint32_t>(shows.size());
  for (int32_t row = 0; row < frame.height; ++row) {
    std::memcpy(shared_->Pixels() + row * shared_->Stride(), frame.pixels + row * frame.stride,
                static_cast<std::size_t>(shared_->Stride()));
  }
  return true;
}

bool D3DHost::Show(const FrameView& frame, std::span<const MonitorShow> shows) {
  return Hand(frame, shows) && Ask(kShowFrame);
}

bool D3DHost::DrawUnseen(const FrameView& frame, std::span<const MonitorShow> shows) {
  if (awaiting_ || !Hand(frame, shows)) return false;
  Post(kDrawUnseen);
  return true;
}

bool D3DHost::Drawn() { return Collect(0); }

void D3DHost::Hide() { Ask(kHideSurface); }

uint64_t D3DHost::CpuTime() const noexcept { return cpuTime_; }

// The host's side.
namespace {

HANDLE HandleFrom(const std::string& text) {
  uintptr_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return nullptr;
  return reinterpret_cast<HANDLE>(value);
}

// The mapping as the saver made it, or null.
D3DHostChannel* OpenChannel(HANDLE mapping) {
  void* view = ::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (view == nullptr) return nullptr;
  MEMORY_BASIC_INFORMATION region{};
  auto* channel = static_cast<D3DHostChannel*>(view);
  const bool whole = ::VirtualQuery(view, &region, sizeof region) != 0 && region.RegionSize >= sizeof *channel &&
                     channel->magic == kChannelMagic && channel->frameWidth > 0 && channel->frameHeight > 0 &&
                     channel->frameWidth <= 1 << 14 && channel->frameHeight <= 1 << 14 &&
                     channel->bytes == sizeof *channel + static_cast<std::size_t>(channel->Stride()) *
                                                             static_cast<std::size_t>(channel->frameHeight) &&
                     region.RegionSize >= channel->bytes;
  if (whole) return channel;
  ::UnmapViewOfFile(view);
  return nullptr;
}

void Answer(D3DHostChannel& channel, HANDLE toSaver, uint32_t answer, const std::string& failure = {}) {
  channel.cpuTime = ProcessCpuTime();
  channel.answer = answer;
  CopyText(channel.failure, failure);
  ::SetEvent(toSaver);
}

// A frame shown, or drawn and presented on the hidden surface.
void ShowFrame(D3DHostChannel& channel, HANDLE toSaver, HWND surface, D3DPresenter& presenter, bool seen) {
  if (seen && !::IsWindowVisible(surface)) ::ShowWindow(surface, SW_SHOWNA);
  const FrameView frame{channel.Pixels(), channel.Stride(), channel.frameWidth, channel.frameHeight,
                        PixelFormat::pf16bit};
  const std::span<const MonitorShow> shows(channel.shows, std::min(channel.showCount, kMostShows));
  if (presenter.Show(frame, shows)) {
    Answer(channel, toSaver, kShown);
  } else {
    Answer(channel, toSaver, kShowFailed, presenter.Failure());
  }
}

// Hidden on the screen before the saver is told: under Wine the window
// system's requests wait in the process's queue until something asks the X
// server a question, and a host ended right after would take them with it,
// leaving its pop-up on the screen until the process is gone. Asking where
// the pointer is asks the X server.
void HideSurface(HWND surface) {
  ::ShowWindow(surface, SW_HIDE);
  POINT pointer;
  ::GetCursorPos(&pointer);
}

// Answers the saver's requests until the saver ends; the window's messages
// are handled meanwhile.
void Serve(D3DHostChannel& channel, HANDLE toHost, HANDLE toSaver, HANDLE saver, HWND surface,
           D3DPresenter& presenter) {
  const HANDLE waits[] = {toHost, saver};
  for (;;) {
    const DWORD result = ::MsgWaitForMultipleObjectsEx(2, waits, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (result == WAIT_OBJECT_0) {
      if (channel.request == kShowFrame || channel.request == kDrawUnseen) {
        ShowFrame(channel, toSaver, surface, presenter, channel.request == kShowFrame);
      } else {
        HideSurface(surface);
        Answer(channel, toSaver, kHidden);
      }
    } else if (result == WAIT_OBJECT_0 + 2) {
      MSG message;
      while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    } else {
      return;
    }
  }
}

}  // namespace

int RunD3DHost(std::span<const std::string> arguments, const RunEnvironment& environment) {
  if (arguments.size() != 4) return 1;
  HANDLE handles[4];
  for (std::size_t i = 0; i < 4; ++i) {
    handles[i] = HandleFrom(arguments[i]);
    if (handles[i] == nullptr) return 1;
  }
  D3DHostChannel* channel = OpenChannel(handles[0]);
  if (channel == nullptr) return 1;
  const HANDLE toSaver = handles[2];
  const HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(channel->owner));
  const UniqueWindow surface = ::IsWindow(owner) ? CreateSurface(owner, channel->place) : UniqueWindow();
  if (!surface) {
    Answer(*channel, toSaver, kSetUpFailed, "no window for its swap chain (" + std::to_string(::GetLastError()) + ")");
    return 1;
  }
  const HiddenCursor hiddenCursor;
  D3DPresenter presenter(D3DPresenterSetup{surface.get(), channel->place.right - channel->place.left,
                                           channel->place.bottom - channel->place.top, channel->frameWidth,
                                           channel->frameHeight, environment.failure});
  if (presenter.Failed()) {
    Answer(*channel, toSaver, kSetUpFailed, presenter.Failure());
    return 1;
  }
  // The swap chain and its first present now, on the hidden surface: made
  // with the first frame, they would keep the screen waiting as long as a
  // frame or two while the surface is already over the saver window.
  const FrameView black{channel->Pixels(), channel->Stride(), channel->frameWidth, channel->frameHeight,
                        PixelFormat::pf16bit};
  if (!presenter.Show(black, {})) {
    Answer(*channel, toSaver, kSetUpFailed, presenter.Failure());
    return 1;
  }
  channel->software = presenter.SoftwareAdapter() ? 1 : 0;
  CopyText(channel->description, presenter.Description());
  Answer(*channel, toSaver, kReady);
  Serve(*channel, handles[1], toSaver, handles[3], surface.get(), presenter);
  // As the saver does: the windows go with the process, at once.
  ::TerminateProcess(::GetCurrentProcess(), 0);
  return 0;
}

}  // namespace rollimar
