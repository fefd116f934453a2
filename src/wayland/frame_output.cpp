// The road trial over process and compositor CPU time, the presenters of
// each overlay, and the check of the compositor's scaling.
#include "frame_output.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "capture.h"
#include "pacing.h"

namespace rollimar::wayland {

struct FrameOutput::Entry {
  Overlay* overlay = nullptr;
  std::unique_ptr<ClientPresenter> client;
  std::unique_ptr<ViewportPresenter> server;
  bool blackShown = false;
  // The frame the server road showed first at this size, kept until the
  // check has compared the output's copy with our enlarging of it.
  bool checking = false;
  std::vector<uint8_t> checkedFrame;
  FrameView checkedView{};
  PresentationSetup checkedSetup{};
};

namespace {

const char* RoadName(Road path) { return path == Road::Delegated ? "scaled by the compositor" : "enlarged here"; }

// Both clocks read in nanoseconds, but a reading may be a few microseconds
// off; a millisecond keeps 20 of them far above that.
constexpr uint64_t kCostResolutionNs = 1'000'000;

}  // namespace

int CompositorPid(wl_display* display) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(wl_display_get_fd(display), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return 0;
  return peer.pid;
}

uint64_t CompositorCpuNs(int pid) {
  if (pid <= 0) return 0;
  // The scheduler's run time of every thread, in nanoseconds.
  std::error_code error;
  uint64_t total = 0;
  bool read = false;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream file(task.path() / "schedstat");
    uint64_t runNs = 0;
    if (file >> runNs) {
      total += runNs;
      read = true;
    }
  }
  return read ? total : 0;
}

FrameOutput::FrameOutput(Connection& connection, RoadChoice choice, bool stretched)
    : connection_(connection),
      trial_(choice,
             TrialConditions{stretched && connection.Viewporter() != nullptr && connection.Screencopy() != nullptr,
                             false, false},
             TrialPlan{5, 40, 400, kCostResolutionNs}),
      compositorPid_(CompositorPid(connection.Display())) {}

FrameOutput::~FrameOutput() = default;

void FrameOutput::Forget(const Overlay& overlay) {
  std::erase_if(entries_, [&overlay](const auto& entry) { return entry->overlay == &overlay; });
}

bool FrameOutput::ServerWanted() const noexcept { return trial_.Next() == Road::Delegated; }

FrameOutput::Entry& FrameOutput::EntryOf(Overlay& overlay, const SaverRun& run, const MonitorShow& show) {
  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [&overlay](const auto& entry) { return entry->overlay == &overlay; });
  if (found == entries_.end()) {
    entries_.push_back(std::make_unique<Entry>());
    entries_.back()->overlay = &overlay;
    found = entries_.end() - 1;
  }
  Entry& entry = **found;
  const auto serverRoad = [&] {
    return show.placement.stretched && !show.black && ServerWanted() &&
           checks_[{overlay.PixelWidth(), overlay.PixelHeight()}] != Check::Different;
  };
  // The check's frame is on the output while the compositor asks for the
  // next one; its outcome may turn this frame to our own enlarging.
  if (serverRoad() && entry.checking) FinishCheck(entry);
  if (serverRoad()) {
    entry.client.reset();
  } else {
    // A check cut short by the road's change is made again when the server
    // road comes back: the output shows our own enlarging now.
    if (entry.checking) {
      entry.checking = false;
      checks_[{entry.checkedSetup.screenWidth, entry.checkedSetup.screenHeight}] = Check::Unchecked;
    }
    entry.server.reset();
    if (!entry.client) {
      entry.client = std::make_unique<ClientPresenter>(
          connection_.Shm(), overlay,
          run.Presentation(ScreenFormat::Xrgb8888, overlay.PixelWidth(), overlay.PixelHeight()));
    }
  }
  return entry;
}

bool FrameOutput::Needs(const Overlay& overlay, const MonitorShow& show) const {
  if (!show.black) return true;
  return std::none_of(entries_.begin(), entries_.end(),
                      [&overlay](const auto& entry) { return entry->overlay == &overlay && entry->blackShown; });
}

bool FrameOutput::Present(Overlay& overlay, const SaverRun& run, const MonitorShow& show) {
  Entry& entry = EntryOf(overlay, run, show);
  if (show.black) {
    if (entry.blackShown) return false;
    entry.blackShown = entry.client->Present(run.Frame(), show);
    return entry.blackShown;
  }
  entry.blackShown = false;
  if (entry.client) return entry.client->Present(run.Frame(), show);
  return PresentServer(entry, run);
}

bool FrameOutput::PresentServer(Entry& entry, const SaverRun& run) {
  Overlay& overlay = *entry.overlay;
  const PresentationSetup setup = run.Presentation(ScreenFormat::Xrgb8888, overlay.PixelWidth(), overlay.PixelHeight());
  if (!entry.server) {
    entry.server = std::make_unique<ViewportPresenter>(connection_.Shm(), connection_.Viewporter(), overlay, setup);
  }
  if (!entry.server->Present(run.Frame())) return false;
  Check& check = checks_[{overlay.PixelWidth(), overlay.PixelHeight()}];
  if (check == Check::Unchecked) {
    // The frame stays on the output until the next one: once the compositor
    // asks for that, the copy shows how it scaled this one.
    check = Check::Waiting;
    const FrameView& frame = run.Frame();
    entry.checking = true;
    entry.checkedFrame.assign(frame.pixels, frame.pixels + frame.stride * frame.height);
    entry.checkedView = FrameView{entry.checkedFrame.data(), frame.stride, frame.width, frame.height, frame.format};
    entry.checkedSetup = setup;
  }
  return true;
}

void FrameOutput::FinishCheck(Entry& entry) {
  entry.checking = false;
  const PresentationSetup& setup = entry.checkedSetup;
  Check& check = checks_[{setup.screenWidth, setup.screenHeight}];
  std::string why;
  const std::optional<XrgbPicture> copy = CopyOutput(connection_, entry.overlay->OutputShown(), why);
  std::vector<uint32_t> ours(static_cast<std::size_t>(setup.screenWidth) * setup.screenHeight);
  ScreenComposer(setup).Compose(
      entry.checkedView, FramePlacement{true, 0, 0, setup.screenWidth, setup.screenHeight},
      ScreenView{reinterpret_cast<uint8_t*>(ours.data()), std::ptrdiff_t{setup.screenWidth} * 4, setup.screenWidth,
                 setup.screenHeight, ScreenFormat::Xrgb8888});
  const bool equal = copy && copy->width == setup.screenWidth && copy->height == setup.screenHeight &&
                     std::equal(ours.begin(), ours.end(), copy->pixels.begin());
  entry.checkedFrame.clear();
  check = equal ? Check::Equal : Check::Different;
  if (equal) {
    news_ = "the compositor's scaling to " + std::to_string(setup.screenWidth) + "x" +
            std::to_string(setup.screenHeight) + " equals ours";
    return;
  }
  std::size_t differing = 0;
  if (copy && copy->pixels.size() == ours.size()) {
    for (std::size_t i = 0; i < ours.size(); ++i) differing += ours[i] != copy->pixels[i] ? 1 : 0;
  }
  char text[200];
  std::snprintf(text, sizeof text,
                "the compositor's scaling to %dx%d differs from ours (%zu pixels%s%s): frames enlarged here",
                setup.screenWidth, setup.screenHeight, differing, copy ? "" : "; ", copy ? "" : why.c_str());
  news_ = text;
  trial_.DelegatedFailed();
}

std::optional<std::string> FrameOutput::FrameShown() {
  if (trial_.Outcome() == TrialOutcome::Running) {
    trial_.FrameShown(ProcessCpuNs() + CompositorCpuNs(compositorPid_));
    if (trial_.Outcome() == TrialOutcome::Measured) {
      char text[160];
      std::snprintf(text, sizeof text, "the trial kept frames %s: here %.2f ms, by the compositor %.2f ms per frame",
                    RoadName(trial_.Next()), trial_.OwnCostPerFrame() / 1e6, trial_.DelegatedCostPerFrame() / 1e6);
      news_ = text;
    }
  }
  return std::exchange(news_, std::nullopt);
}

std::string FrameOutput::Description() const {
  switch (trial_.Outcome()) {
    case TrialOutcome::Running: return "measuring both roads";
    case TrialOutcome::Forced: return std::string("frames ") + RoadName(trial_.Next()) + ", as asked";
    case TrialOutcome::Skipped: return "frames enlarged here";
    case TrialOutcome::Measured: return std::string("frames ") + RoadName(trial_.Next());
    case TrialOutcome::Failed: return "frames enlarged here: the compositor cannot scale like us";
  }
  return "";
}

}  // namespace rollimar::wayland
