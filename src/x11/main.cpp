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

#include "capture.h"
#include "figure.h"
#include "options.h"
#include "pacing.h"
#include "presenter.h"
#include "saver_core.h"
#include "stop_signal.h"
#include "target.h"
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
  bool resized = false;
  int32_t width = 0;
  int32_t height = 0;
};

EventOutcome TakeEvents(Display* display, const Target& target, Presenter& presenter) {
  EventOutcome outcome{false, false, target.width, target.height};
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
        if (event.xdestroywindow.window == target.window) outcome.end = true;
        break;
      case ConfigureNotify:
        if (event.xconfigure.window == target.window &&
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

int RunSaver(const Options& options) {
  InstallStopHandlers();
  InstallErrorHandler();
  DisplayPtr display(XOpenDisplay(options.display ? options.display->c_str() : nullptr));
  if (!display) {
    const char* name = options.display ? options.display->c_str() : XDisplayName(nullptr);
    std::fprintf(stderr, "rollimar: cannot open display '%s'\n", name);
    return 1;
  }
  Display* const d = display.get();
  Target target = OpenTarget(d, options);
  Desktop desktop = CaptureDesktop(d, target, StopRequested);
  if (StopRequested()) return 0;

  SaverCore core(options.settings, target.width, target.height, desktop.snapshot.View(),
                 options.seed.value_or(SeedFromClock()));
  desktop.snapshot = Snapshot{};
  ShowOwnWindow(d, target);

  auto presenter = std::make_unique<Presenter>(d, target, core.Presentation(target.format.screen));
  if (options.verbose) {
    const TSaverSettings& settings = options.settings;
    std::fprintf(stderr,
                 "rollimar: window 0x%lx, %dx%d at depth %d; picture from %s; cap %d fps, frame %dx%d, %s, %s%s; %s\n",
                 static_cast<unsigned long>(target.window), target.width, target.height, target.format.depth,
                 SourceName(desktop.source), settings.FPS, settings.Width, settings.Height,
                 settings.FullScreen ? "full screen" : "windowed", settings.Resample ? "resample" : "no resample",
                 settings.ShowFPS ? ", figure" : "", presenter->Description().c_str());
  }
  const int screen = DefaultScreen(d);
  const bool palette = core.FrameFormat() == PixelFormat::pf8bit;
  FigureDrawer figure(d, target.window, palette ? static_cast<uint16_t>(WhitePixel(d, screen)) : uint16_t{0xFFFF},
                      palette ? static_cast<uint16_t>(BlackPixel(d, screen)) : uint16_t{0});
  FramePacer pacer(core.FramePeriod());

  for (int64_t drawn = 0; !StopRequested() && (!options.frames || drawn < *options.frames); ++drawn) {
    const EventOutcome events = TakeEvents(d, target, *presenter);
    if (events.end) break;
    if (events.resized) {
      target.width = events.width;
      target.height = events.height;
      core.Resize(target.width, target.height);
      presenter.reset();
      presenter = std::make_unique<Presenter>(d, target, core.Presentation(target.format.screen));
      if (options.verbose) {
        std::fprintf(stderr, "rollimar: window now %dx%d; %s\n", target.width, target.height,
                     presenter->Description().c_str());
      }
    }
    const uint32_t start = MonotonicMs();
    const FrameView& frame = core.RenderFrame();
    if (const auto text = core.FigureText()) figure.Draw(*text, frame);
    presenter->Present(frame, core.Placement());
    // The server has taken the frame (and is done with the shared image)
    // before the next one is drawn into it.
    XSync(d, False);
    core.CountFrame(start, MonotonicMs());
    if (options.frames && drawn + 1 == *options.frames) break;
    pacer.WaitForNextFrame();
  }
  // The window may be gone already: what is freed on it may fail quietly.
  ErrorTrap trap(d);
  presenter.reset();
  return 0;
}

}  // namespace

}  // namespace rollimar::x11

int main(int argc, char** argv) {
  using namespace rollimar::x11;
  Options options;
  try {
    options = ParseOptions(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
  } catch (const UsageError& error) {
    std::fprintf(stderr, "rollimar: %s\n", error.what());
    return 2;
  }
  if (options.help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  try {
    return RunSaver(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rollimar: %s\n", error.what());
    return 1;
  }
}
