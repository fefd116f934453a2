// The run's loop over the overlays, the frame schedule and the events.
#include "saver.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "capture.h"
#include "connection.h"
#include "figure_font.h"
#include "frame_output.h"
#include "frame_schedule.h"
#include "input.h"
#include "overlay.h"
#include "pacing.h"
#include "saver_run.h"
#include "stop_signal.h"

namespace rollimar::wayland {

namespace {

// Runs the saver from the first capture to the reason it ends. SetUp captures the desktop, makes
// the overlays and builds the run, the output and the schedule; Run then loops, bringing the
// overlays up to date, drawing when a frame is both wanted and due, and otherwise waiting on the
// connection. The lists shown_ and the run's MonitorShows are paired by index, so a change in the
// overlays has to reach the run through SyncOverlays before the next frame. Member order matters:
// input_ precedes connection_, whose constructor gets callbacks that use it, and overlays_ follows
// it, so the overlays go first.
class Saver {
 public:
  Saver(const Options& options, const RunEnvironment& environment)
      : options_(options),
        environment_(environment),
        connection_(environment, GlobalWatch{[this](wl_registry* registry, uint32_t name, uint32_t version) {
                                               input_.AddSeat(registry, name, version);
                                             },
                                             [this](uint32_t name) { RemoveGlobal(name); }}) {}
  // The seats were made before the connection's first round trip; they go
  // while it is still open.
  ~Saver() { input_.Clear(); }
  Saver(const Saver&) = delete;
  Saver& operator=(const Saver&) = delete;

  int Run();

 private:
  void SetUp();
  void SyncOverlays();
  RunScreen Screen() const;
  bool AnyWantsFrame(const std::vector<MonitorShow>& shows) const;
  void DrawFrame();
  void RemoveGlobal(uint32_t name);
  void Say(const std::string& text) const;
  std::string OutputsText() const;

  const Options& options_;
  const RunEnvironment& environment_;
  Input input_;
  Connection connection_;
  // The overlays in the run's monitor order: the first output's first.
  std::vector<std::unique_ptr<Overlay>> overlays_;
  std::vector<Overlay*> shown_;
  std::optional<SaverRun> run_;
  std::optional<FrameOutput> output_;
  std::optional<FrameSchedule> schedule_;
  int64_t drawn_ = 0;
};

void Saver::Say(const std::string& text) const {
  if (options_.verbose) std::fprintf(stderr, "rollimar-wayland: %s\n", text.c_str());
}

// The name may belong to a seat or an output, so both are tried. The output's presenter and shown_
// let go of the overlay before it is destroyed, since shown_ holds plain pointers.
void Saver::RemoveGlobal(uint32_t name) {
  input_.RemoveGlobal(name);
  const auto gone = std::find_if(overlays_.begin(), overlays_.end(),
                                 [name](const auto& overlay) { return overlay->OutputShown().globalName == name; });
  if (gone == overlays_.end()) return;
  Say("output " + (*gone)->OutputShown().name + " went away");
  if (output_) output_->Forget(**gone);
  std::erase(shown_, gone->get());
  overlays_.erase(gone);
}

std::string Saver::OutputsText() const {
  std::string text;
  for (const auto& output : connection_.Outputs()) {
    if (!text.empty()) text += ", ";
    text += output->name + " " + std::to_string(output->PixelWidth()) + "x" + std::to_string(output->PixelHeight()) +
            " scale " + std::to_string(output->scale) + " at " + std::to_string(output->x) + "," +
            std::to_string(output->y);
  }
  return text.empty() ? "none" : text;
}

// An overlay for every ready output without one; the shown list in the run's
// order (the first output's overlay first), configured ones only.
void Saver::SyncOverlays() {
  // Taking the flag clears it, so an output that is not Ready yet gets its overlay on a later
  // pass, when the connection reports a change again.
  const bool changed = connection_.TakeOutputsChanged();
  if (changed) {
    for (const auto& output : connection_.Outputs()) {
      const bool covered = std::any_of(overlays_.begin(), overlays_.end(), [&output](const auto& overlay) {
        return &overlay->OutputShown() == output.get();
      });
      if (!covered && output->Ready()) overlays_.push_back(std::make_unique<Overlay>(connection_, *output));
    }
    for (const auto& overlay : overlays_) overlay->FollowOutput();
  }
  bool resized = changed;
  for (const auto& overlay : overlays_) {
    // Each overlay is asked, without stopping at the first hit, because asking also clears its
    // flag and what was made for the old size has to be forgotten.
    if (!overlay->TakeResized()) continue;
    resized = true;
    if (output_) output_->Forget(*overlay);
  }
  if (!resized) return;
  shown_.clear();
  const Output* first = connection_.FirstOutput();
  for (const auto& overlay : overlays_) {
    if (!overlay->Configured()) continue;
    // With overlays made in the order B, A and A as the first output, shown_ becomes A, B.
    if (&overlay->OutputShown() == first) {
      shown_.insert(shown_.begin(), overlay.get());
    } else {
      shown_.push_back(overlay.get());
    }
  }
  // With nothing configured the run keeps its last screen instead of getting an empty one.
  if (run_ && !shown_.empty()) run_->TakeScreen(Screen());
  if (run_) Say("outputs now " + OutputsText());
}

// The monitors side by side in the run's window, each at its pixels.
RunScreen Saver::Screen() const {
  RunScreen screen;
  for (const Overlay* overlay : shown_) {
    // windowWidth so far is the next monitor's left edge. Monitors of 1920x1080 and 2560x1440 land
    // at x 0 and 1920, in a window of 4480x1440, while width and height stay those of the first,
    // 1920x1080.
    screen.monitors.push_back(MonitorRect{screen.windowWidth, 0, overlay->PixelWidth(), overlay->PixelHeight()});
    screen.windowWidth += overlay->PixelWidth();
    screen.windowHeight = std::max(screen.windowHeight, overlay->PixelHeight());
  }
  if (!shown_.empty()) {
    screen.width = shown_.front()->PixelWidth();
    screen.height = shown_.front()->PixelHeight();
  }
  return screen;
}

void Saver::SetUp() {
  // The capture comes before any overlay exists, so the picture cannot show the saver's own
  // surfaces.
  Desktop desktop = CaptureDesktop(connection_);
  SyncOverlays();
  // The overlays' first configure.
  connection_.Roundtrip();
  // The first pass made the overlays; this one finds the sizes that the round trip brought and
  // fills shown_.
  SyncOverlays();
  RunScreen screen = Screen();
  if (shown_.empty())
    screen = RunScreen{desktop.snapshot.width, desktop.snapshot.height, desktop.snapshot.width, desktop.snapshot.height,
                       false};
  // A seed from the options wins. Otherwise a still run gets 0, so that it repeats, and a normal
  // run gets one from the clock.
  const uint32_t seed = options_.seed.value_or(environment_.stillAfter != 0 ? 0 : SeedFromClock());
  run_.emplace(options_.settings, screen, seed);
  run_->SetUp(desktop.snapshot.View());
  // Frees the snapshot once the run is set up; below, only the desktop's source text is still
  // used.
  desktop.snapshot = Snapshot{};
  output_.emplace(connection_, environment_.road, options_.settings.FullScreen);
  schedule_.emplace(FramePeriodMs(run_->Settings().FPS), kMonotonicCountsPerSecond);
  const TSaverSettings& settings = options_.settings;
  Say("globals " + connection_.BoundGlobals());
  Say("outputs " + OutputsText() + "; picture from " + desktop.source + "; cap " + std::to_string(settings.FPS) +
      " fps, frame " + std::to_string(run_->FrameWidth()) + "x" + std::to_string(run_->FrameHeight()) + ", " +
      (settings.FullScreen ? "full screen" : "windowed") + ", " + (settings.Resample ? "resample" : "no resample") +
      (settings.ShowFPS ? ", figure" : "") + "; " + output_->Description());
}

bool Saver::AnyWantsFrame(const std::vector<MonitorShow>& shows) const {
  for (std::size_t i = 0; i < shown_.size() && i < shows.size(); ++i) {
    // An overlay whose frame callback is outstanding does not count, even if its picture would
    // change.
    if (shown_[i]->WantsFrame() && output_->Needs(*shown_[i], shows[i])) return true;
  }
  return false;
}

void Saver::DrawFrame() {
  schedule_->BeginFrame(MonotonicNs(), MonotonicMs());
  const uint32_t start = MonotonicMs();
  // With stillAfter 3, frames 0, 1 and 2 are rendered. Later ones present the same picture again,
  // and drawn_ keeps counting for the frame limit.
  if (environment_.stillAfter == 0 || drawn_ < environment_.stillAfter) run_->RenderFrame();
  if (const std::optional<std::string> text = run_->FigureText()) {
    DrawFigure(RasterizeFigure(*text), Rgb565FromXrgb(kFigureInkXrgb), Rgb565FromXrgb(kFigureCellXrgb), run_->Frame());
  }
  const std::vector<MonitorShow> shows = run_->MonitorShows();
  for (std::size_t i = 0; i < shown_.size() && i < shows.size(); ++i) {
    // Outputs can ask at different times, so one frame may go to some overlays and pass over the
    // others.
    if (shown_[i]->WantsFrame()) output_->Present(*shown_[i], *run_, shows[i]);
  }
  // Called on every frame, but only the first call sets the start of the grace.
  input_.StartGrace(MonotonicMs());
  if (const std::optional<std::string> news = output_->FrameShown()) Say(*news);
  run_->CountFrame(start, MonotonicMs());
  ++drawn_;
}

int Saver::Run() {
  // A stop that came in before this point ends the run without a capture or an overlay.
  if (StopRequested()) return 0;
  SetUp();
  bool started = false;
  while (!StopRequested()) {
    if (const char* reason = input_.EndReason()) {
      Say(std::string("ended by ") + reason);
      return 0;
    }
    if (std::any_of(overlays_.begin(), overlays_.end(), [](const auto& overlay) { return overlay->Closed(); })) {
      Say("the compositor closed a surface");
      return 0;
    }
    SyncOverlays();
    const bool wanted = AnyWantsFrame(run_->MonitorShows());
    const uint64_t now = MonotonicNs();
    // The first frame does not wait for the schedule, which has no frame begun yet.
    const bool due = !started || now >= schedule_->FrameEnd();
    if (wanted && due) {
      DrawFrame();
      started = true;
      if (options_.frames && drawn_ >= *options_.frames) break;
      continue;
    }
    // Nothing is wanted: wait for the compositor without end. A frame not
    // due yet: until it is.
    const int timeoutMs = !wanted ? -1 : static_cast<int>((schedule_->FrameEnd() - now + 999'999) / 1'000'000);
    // The timeout is rounded up: 16,000,001 ns left gives 17 ms, so the loop does not wake just
    // short of the frame's end and spin. It is computed only when FrameEnd lies after now, so the
    // unsigned difference cannot wrap. The stop pipe's descriptor lets a signal break even an
    // endless wait.
    connection_.Wait(timeoutMs, StopWakeFd());
  }
  // The round trip makes sure the compositor has handled the last commit before the surfaces are
  // destroyed.
  if (options_.frames && drawn_ >= *options_.frames) connection_.Roundtrip();
  return 0;
}

}  // namespace

// Saver keeps references to both arguments, which the caller holds for the whole call. Its
// destructor also runs when Run throws, so the seats are released before the connection either
// way.
int RunSaver(const Options& options, const RunEnvironment& environment) {
  Saver saver(options, environment);
  return saver.Run();
}

}  // namespace rollimar::wayland
