// rollimar: the saver as a native X11 program, for the X11 screen-saver
// daemon (--root) or on its own (--window). The entry parses the command
// line, and the frame loop renders, presents and paces until a key, a
// click, the window's end or a stop signal.
//
// Exit codes: 0 on every ordinary end; 1 when the display or the window
// cannot be used; 2 for a command line that cannot be used.
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "capture.h"
#include "cpu_features.h"
#include "figure.h"
#include "frame_output.h"
#include "frame_schedule.h"
#include "monitors.h"
#include "pacing.h"
#include "run_environment.h"
#include "saver_run.h"
#include "stop_signal.h"
#include "target.h"
#include "x11_options.h"
#include "x_errors.h"
#include "x_handles.h"

namespace rollimar::x11 {

namespace {

const char* SourceName(PictureSource source) {
  switch (source) {
    case PictureSource::Helper: return "the daemon's image helper";
    case PictureSource::Wallpaper: return "the desktop's wallpaper";
    case PictureSource::Screen: return "the screen";
    case PictureSource::BuiltIn: return "the built-in picture";
  }
  return "";
}

// What the events since the last frame ask for.
struct EventOutcome {
  bool end = false;
  bool windowGone = false;
  bool resized = false;
  bool monitorsChanged = false;
  int32_t width = 0;
  int32_t height = 0;
};

EventOutcome TakeEvents(Display* display, const Target& target, FrameOutput& output) {
  EventOutcome outcome{false, false, false, false, target.width, target.height};
  while (XPending(display) > 0) {
    XEvent event{};
    XNextEvent(display, &event);
    if (IsMonitorChange(display, event)) {
      outcome.monitorsChanged = true;
      continue;
    }
    switch (event.type) {
      case KeyPress:
      case ButtonPress:
        // Only our own window listens to input; under the daemon input is its.
        if (target.own) outcome.end = true;
        break;
      case ClientMessage:
        if (target.own && static_cast<Atom>(event.xclient.data.l[0]) == target.deleteWindow) outcome.end = true;
        break;
      case DestroyNotify:
        if (event.xdestroywindow.window == target.window) {
          outcome.end = true;
          outcome.windowGone = true;
        }
        break;
      case ConfigureNotify:
        // Any client can send a ConfigureNotify; only the server's own tell
        // the window's size.
        if (!event.xconfigure.send_event && event.xconfigure.window == target.window &&
            (event.xconfigure.width != outcome.width || event.xconfigure.height != outcome.height)) {
          outcome.resized = true;
          outcome.width = event.xconfigure.width;
          outcome.height = event.xconfigure.height;
        }
        break;
      case Expose:
      case MapNotify: output.Invalidate(); break;
      default: break;
    }
  }
  return outcome;
}

// One run on an open display: the window, the picture, the core's run and
// the output set up once, then one frame per step until something ends it.
class SaverSession {
 public:
  SaverSession(Display* display, const Options& options, const RunEnvironment& environment)
      : display_(display), options_(options), environment_(environment) {}

  int Run() {
    if (!SetUp()) return 0;
    const End end = Loop();
    output_->Release();
    // A window that is not ours gets its own background back, as it was
    // before the run; after --frames the last frame stays to be looked at.
    if (!target_.own && end == End::Asked) {
      ErrorTrap trap(display_);
      XClearWindow(display_, target_.window);
    }
    return 0;
  }

 private:
  enum class End { Asked, WindowGone, CountReached };

  // False when the run ends before its first frame: a stop signal, or the
  // window gone.
  bool SetUp() {
    target_ = OpenTarget(display_, options_, environment_);
    WatchMonitors(display_, target_);
    if (StopRequested()) return false;
    MonitorScreen screen = ScreenOfTarget(display_, target_);
    // The picture is the primary monitor's, as the motion bounds are.
    const PixelRect primary = screen.screen.monitors.empty() ? PixelRect{0, 0, target_.width, target_.height}
                                                             : screen.screen.monitors.front();
    Desktop desktop = CaptureDesktop(display_, target_, primary, environment_.path, StopRequested);
    if (StopRequested()) return false;
    if (desktop.windowGone) {
      std::fprintf(stderr, "rollimar: the window 0x%lx went away while its picture was read\n",
                   static_cast<unsigned long>(target_.window));
      return false;
    }
    monitorSource_ = screen.source;
    run_ = std::make_unique<SaverRun>(options_.settings, screen.screen, options_.seed.value_or(SeedFromClock()));
    run_->SetUp(desktop.snapshot.View());
    desktop.snapshot = Snapshot{};
    ShowOwnWindow(display_, target_);
    output_ = std::make_unique<FrameOutput>(display_, target_, environment_.road);
    // The first presenter asked whether the server can enlarge; the trial
    // may start on our own enlarging.
    if (!output_->Rebuild(*run_)) return false;
    if (output_->WantsRebuild() && !output_->Rebuild(*run_)) return false;
    if (options_.verbose) LogStart(desktop.source);
    figure_ = std::make_unique<FigureDrawer>(display_, target_.window, run_->FrameFormat(), target_.screen);
    return true;
  }

  void LogStart(PictureSource source) const {
    const TSaverSettings& settings = options_.settings;
    const std::string choice = output_->ChoiceDescription().empty() ? "" : "; " + output_->ChoiceDescription();
    std::fprintf(
        stderr,
        "rollimar: window 0x%lx, %dx%d at depth %d; picture from %s; cap %d fps, frame %dx%d, %s, %s%s; %s%s%s\n",
        static_cast<unsigned long>(target_.window), target_.width, target_.height, target_.format.depth,
        SourceName(source), settings.FPS, settings.Width, settings.Height,
        settings.FullScreen ? "full screen" : "windowed", settings.Resample ? "resample" : "no resample",
        settings.ShowFPS ? ", figure" : "", output_->Description().c_str(), choice.c_str(), Monitors().c_str());
  }

  // The monitors the frame is laid over, for --verbose; empty where the
  // window is one surface.
  std::string Monitors() const {
    if (!target_.spansScreen) return "";
    const std::vector<MonitorRect>& monitors = run_->Screen().monitors;
    std::string text = "; " + std::to_string(std::max<std::size_t>(monitors.size(), 1)) +
                       (monitors.size() > 1 ? " monitors" : " monitor") + " from " + monitorSource_;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      const MonitorRect& m = monitors[i];
      text += (i == 0 ? ": " : ", ") + std::to_string(m.width) + "x" + std::to_string(m.height) + "+" +
              std::to_string(m.left) + "+" + std::to_string(m.top);
    }
    return text;
  }

  End Loop() {
    FrameSchedule schedule(FramePeriodMs(run_->Settings().FPS), kMonotonicCountsPerSecond);
    for (int64_t drawn = 0; !StopRequested(); ++drawn) {
      schedule.BeginFrame(MonotonicNs(), MonotonicMs());
      const EventOutcome events = TakeEvents(display_, target_, *output_);
      if (events.end) return events.windowGone ? End::WindowGone : End::Asked;
      if ((events.resized || events.monitorsChanged || output_->WantsRebuild()) && !Rebuild(events)) {
        return End::WindowGone;
      }
      ShowFrame();
      if (options_.frames && drawn + 1 == *options_.frames) return End::CountReached;
      const uint64_t frameEnd = schedule.FrameEnd();
      while (!StopRequested() && MonotonicNs() < frameEnd) SleepUntil(frameEnd);
    }
    return End::Asked;
  }

  // The one rebuild step: the window's new size or monitors, or the road
  // the trial turns to. False when the window went away.
  bool Rebuild(const EventOutcome& events) {
    const RunScreen before = run_->Screen();
    if (events.resized || events.monitorsChanged) FollowScreen(events);
    const RunScreen& now = run_->Screen();
    const bool resized = now.windowWidth != before.windowWidth || now.windowHeight != before.windowHeight;
    const bool moved = now.width != before.width || now.height != before.height || now.monitors != before.monitors;
    // Told of a change that changed nothing, on the road it wants.
    if (!resized && !moved && !output_->WantsRebuild()) return true;
    if (!output_->Rebuild(*run_)) return false;
    if (options_.verbose && resized) {
      std::fprintf(stderr, "rollimar: window now %dx%d; %s%s\n", target_.width, target_.height,
                   output_->Description().c_str(), Monitors().c_str());
    } else if (options_.verbose && moved) {
      std::fprintf(stderr, "rollimar: monitors changed%s; %s\n", Monitors().c_str(), output_->Description().c_str());
    } else if (options_.verbose) {
      std::fprintf(stderr, "rollimar: frames now %s\n", output_->Description().c_str());
    }
    return true;
  }

  // The window's size and monitors as they are now, for the run.
  void FollowScreen(const EventOutcome& events) {
    target_.width = events.width;
    target_.height = events.height;
    // A root that joins several screens (Xinerama) can be told the size of
    // one of them: its own geometry says what it spans.
    if (target_.spansScreen) {
      XWindowAttributes attributes{};
      ErrorTrap trap(display_);
      if (XGetWindowAttributes(display_, target_.window, &attributes) != 0 && !trap.Failed()) {
        target_.width = attributes.width;
        target_.height = attributes.height;
      }
    }
    const MonitorScreen screen = ScreenOfTarget(display_, target_);
    monitorSource_ = screen.source;
    run_->TakeScreen(screen.screen);
  }

  void ShowFrame() {
    const uint32_t start = MonotonicMs();
    run_->RenderFrame();
    const FrameView& frame = run_->Frame();
    if (const auto text = run_->FigureText()) figure_->Draw(*text, frame);
    output_->Present(frame, *run_);
    // The server has taken the frame (and is done with the shared image)
    // before the next one is drawn into it.
    const uint64_t syncStart = MonotonicNs();
    XSync(display_, False);
    if (const auto decided = output_->FrameShown(MonotonicNs() - syncStart); decided && options_.verbose) {
      std::fprintf(stderr, "rollimar: %s\n", decided->c_str());
    }
    run_->CountFrame(start, MonotonicMs());
  }

  Display* display_;
  const Options& options_;
  const RunEnvironment& environment_;
  Target target_;
  std::unique_ptr<SaverRun> run_;
  std::unique_ptr<FrameOutput> output_;
  std::unique_ptr<FigureDrawer> figure_;
  std::string monitorSource_;
};

int RunSaver(const Options& options, const RunEnvironment& environment) {
  InstallErrorHandler();
  DisplayPtr display(XOpenDisplay(options.display ? options.display->c_str() : nullptr));
  if (!display) {
    const char* name = options.display ? options.display->c_str() : XDisplayName(nullptr);
    std::fprintf(stderr, "rollimar: cannot open display '%s'\n", name);
    return 1;
  }
  return SaverSession(display.get(), options, environment).Run();
}

}  // namespace

}  // namespace rollimar::x11

int main(int argc, char** argv) {
  using namespace rollimar::x11;
  InstallStopHandlers();
  const RunEnvironment environment = ReadRunEnvironment();
  if (environment.portablePixels) rollimar::UseCpuFeatures(rollimar::kNoCpuFeatures);
  Options options;
  try {
    options = ParseOptions(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
  } catch (const rollimar::UsageError& error) {
    std::fprintf(stderr, "rollimar: %s\n", error.what());
    return 2;
  }
  if (options.help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(VersionText().c_str(), stdout);
    return 0;
  }
  for (const std::string& note : options.notes) std::fprintf(stderr, "rollimar: %s\n", note.c_str());
  try {
    return RunSaver(options, environment);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rollimar: %s\n", error.what());
    return 1;
  }
}
