// rollimar: the saver as a native X11 program, for the X11 screen-saver
// daemon (--root) or on its own (--window). The entry parses the command
// line, and the frame loop renders, presents and paces until a key, a
// click, the window's end or a stop signal.
//
// Exit codes: 0 on every ordinary end; 1 when the display or the window
// cannot be used; 2 for a command line that cannot be used.
#include <X11/Xlib.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <span>
#include <string>

#include "capture.h"
#include "cpu_features.h"
#include "enlarging_choice.h"
#include "figure.h"
#include "frame_schedule.h"
#include "pacing.h"
#include "presenter.h"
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
  int32_t width = 0;
  int32_t height = 0;
};

EventOutcome TakeEvents(Display* display, const Target& target, Presenter& presenter) {
  EventOutcome outcome{false, false, false, target.width, target.height};
  while (XPending(display) > 0) {
    XEvent event{};
    XNextEvent(display, &event);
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
      case MapNotify: presenter.Invalidate(); break;
      default: break;
    }
  }
  return outcome;
}

bool WindowExists(Display* display, Window window) {
  ErrorTrap trap(display);
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 && !trap.Failed();
}

// The presenter for the window's current size; null when the window went
// away while it was made (its requests failed then, and say nothing).
std::unique_ptr<Presenter> MakePresenter(Display* display, const Target& target, const PresentationSetup& setup,
                                         EnlargingChoice& choice) {
  ErrorTrap trap(display);
  auto presenter = std::make_unique<Presenter>(display, target, setup, choice.ServerWanted());
  choice.PresenterMade(*presenter);
  if (const int error = trap.FirstError(); error != 0) {
    if (!WindowExists(display, target.window)) return nullptr;
    std::fprintf(stderr, "rollimar: X error: %s (setting up the window)\n", ErrorText(display, error).c_str());
  }
  return presenter;
}

int RunSaver(const Options& options, const RunEnvironment& environment) {
  InstallErrorHandler();
  DisplayPtr display(XOpenDisplay(options.display ? options.display->c_str() : nullptr));
  if (!display) {
    const char* name = options.display ? options.display->c_str() : XDisplayName(nullptr);
    std::fprintf(stderr, "rollimar: cannot open display '%s'\n", name);
    return 1;
  }
  Display* const d = display.get();
  Target target = OpenTarget(d, options, environment);
  if (StopRequested()) return 0;
  Desktop desktop = CaptureDesktop(d, target, environment.path, StopRequested);
  if (StopRequested()) return 0;

  SaverRun run(options.settings, RunScreen{target.width, target.height, target.width, target.height, false},
               options.seed.value_or(SeedFromClock()));
  run.SetUp(desktop.snapshot.View());
  desktop.snapshot = Snapshot{};
  ShowOwnWindow(d, target);

  EnlargingChoice enlarging(environment.road);
  auto presenter = MakePresenter(d, target, run.Presentation(target.format.screen), enlarging);
  // The first presenter asked whether the server can enlarge; the trial
  // may start on our own enlarging.
  if (presenter && enlarging.PresenterMismatched(*presenter)) {
    {
      ErrorTrap trap(d);
      presenter.reset();
    }
    presenter = MakePresenter(d, target, run.Presentation(target.format.screen), enlarging);
  }
  if (!presenter) return 0;
  if (options.verbose) {
    const TSaverSettings& settings = options.settings;
    const std::string choice = enlarging.Description().empty() ? "" : "; " + enlarging.Description();
    std::fprintf(
        stderr, "rollimar: window 0x%lx, %dx%d at depth %d; picture from %s; cap %d fps, frame %dx%d, %s, %s%s; %s%s\n",
        static_cast<unsigned long>(target.window), target.width, target.height, target.format.depth,
        SourceName(desktop.source), settings.FPS, settings.Width, settings.Height,
        settings.FullScreen ? "full screen" : "windowed", settings.Resample ? "resample" : "no resample",
        settings.ShowFPS ? ", figure" : "", presenter->Description().c_str(), choice.c_str());
  }
  FigureDrawer figure(d, target.window, run.FrameFormat(), target.screen);
  FrameSchedule schedule(FramePeriodMs(run.Settings().FPS), kMonotonicCountsPerSecond);

  // Whether what was drawn can and should be cleared at the end.
  bool windowGone = false;
  bool countReached = false;
  for (int64_t drawn = 0; !StopRequested() && (!options.frames || drawn < *options.frames); ++drawn) {
    schedule.BeginFrame(MonotonicNs(), MonotonicMs());
    const EventOutcome events = TakeEvents(d, target, *presenter);
    if (events.end) {
      windowGone = events.windowGone;
      break;
    }
    if (events.resized || enlarging.PresenterMismatched(*presenter)) {
      if (events.resized) {
        target.width = events.width;
        target.height = events.height;
        run.Resize(target.width, target.height);
      }
      {
        ErrorTrap trap(d);
        presenter.reset();
      }
      presenter = MakePresenter(d, target, run.Presentation(target.format.screen), enlarging);
      if (!presenter) {
        windowGone = true;
        break;
      }
      if (options.verbose && events.resized) {
        std::fprintf(stderr, "rollimar: window now %dx%d; %s\n", target.width, target.height,
                     presenter->Description().c_str());
      } else if (options.verbose) {
        std::fprintf(stderr, "rollimar: frames now %s\n", presenter->Description().c_str());
      }
    }
    const uint32_t start = MonotonicMs();
    run.RenderFrame();
    const FrameView& frame = run.Frame();
    if (const auto text = run.FigureText()) figure.Draw(*text, frame);
    presenter->Present(frame, run.Placement());
    // The server has taken the frame (and is done with the shared image)
    // before the next one is drawn into it.
    const uint64_t syncStart = MonotonicNs();
    XSync(d, False);
    if (const auto decided = enlarging.FrameShown(MonotonicNs() - syncStart); decided && options.verbose) {
      std::fprintf(stderr, "rollimar: %s\n", decided->c_str());
    }
    run.CountFrame(start, MonotonicMs());
    if (options.frames && drawn + 1 == *options.frames) {
      countReached = true;
      break;
    }
    const uint64_t frameEnd = schedule.FrameEnd();
    while (!StopRequested() && MonotonicNs() < frameEnd) SleepUntil(frameEnd);
  }
  // The window may be gone already: what is freed on it may fail quietly.
  ErrorTrap trap(d);
  presenter.reset();
  // A window that is not ours gets its own background back, as it was
  // before the run; after --frames the last frame stays to be looked at.
  if (!target.own && !windowGone && !countReached) XClearWindow(d, target.window);
  return 0;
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
  for (const std::string& note : options.notes) std::fprintf(stderr, "rollimar: %s\n", note.c_str());
  try {
    return RunSaver(options, environment);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rollimar: %s\n", error.what());
    return 1;
  }
}
