// rollimar-render: runs the saver (the core's SaverRun) on a desktop picture
// without Windows and writes the frames as PNG files, as the screen shows them
// or by themselves, with an optional JSON-lines trace of the motion state.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cpu_features.h"
#include "render_options.h"
#include "png_io.h"
#include "session.h"
#include "tool_error.h"

namespace rollimar {
namespace {

// Pads the number to at least four digits, so frame 12 becomes frame_0012.png and frame 10000
// becomes frame_10000.png. With kMaxFrames at 100000 the highest index is 99999, whose name fits
// easily in the 32 bytes.
std::string FramePath(const std::filesystem::path& dir, int32_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%04d.png", static_cast<int>(frame));
  return (dir / name).string();
}

std::string TraceLine(const FrameRecord& r) {
  return "{\"frame\":" + std::to_string(r.frame) + ",\"Angle\":" + std::to_string(r.Angle) +
         ",\"Zoom\":" + std::to_string(r.Zoom) + ",\"PanRow\":" + std::to_string(r.PanRow) +
         ",\"PanCol\":" + std::to_string(r.PanCol) + ",\"WinX\":" + std::to_string(r.WinX) +
         ",\"WinY\":" + std::to_string(r.WinY) + "}\n";
}

// The error_code overloads are used so that a failure becomes a ToolError naming the directory. An
// existing directory is no error. The second test catches a path that exists as something else,
// where create_directories may report nothing.
void MakeOutputDir(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw ToolError(kExitFailure, "cannot create the directory '" + dir + "': " + ec.message());
  if (!std::filesystem::is_directory(dir, ec)) {
    throw ToolError(kExitFailure, "cannot create the directory '" + dir + "': it exists and is not a directory");
  }
}

int Run(const RenderOptions& options) {
  const RgbImage picture = ReadPng(options.desktop);
  SessionSetup setup;
  // Zero means --screen was not given. ParseScreen sets both sides or neither, so the screen takes
  // its whole size from one source.
  setup.screenWidth = options.screenWidth != 0 ? options.screenWidth : picture.width;
  setup.screenHeight = options.screenHeight != 0 ? options.screenHeight : picture.height;
  // ParseScreen has already limited --screen, so only a size taken from the picture can fail here.
  // A 20000 x 100 picture is refused by itself but accepted with --screen 1920x1080.
  if (setup.screenWidth > kMaxScreenSide || setup.screenHeight > kMaxScreenSide) {
    throw ToolError(kExitFailure, "the picture is " + std::to_string(picture.width) + " x " +
                                      std::to_string(picture.height) + ", larger than a screen can be here (" +
                                      std::to_string(kMaxScreenSide) + "); give a smaller --screen");
  }
  setup.frameWidth = options.frameWidth;
  setup.resample = options.resample;
  // FrameSize counts as full screen here too; only Windowed turns it off.
  setup.fullScreen = options.view != OutputView::Windowed;
  setup.format = options.format;
  setup.seed = options.seed;

  // Done after the picture has been read, so a bad picture leaves no new directory behind, and
  // before the trace is opened, so the trace may lie inside the output directory.
  MakeOutputDir(options.outDir);
  std::ofstream trace;
  if (!options.tracePath.empty()) {
    trace.open(options.tracePath, std::ios::binary | std::ios::trunc);
    if (!trace) throw ToolError(kExitFailure, "cannot write the trace '" + options.tracePath + "'");
  }

  const RgbImage desktop = picture.width == setup.screenWidth && picture.height == setup.screenHeight
                               ? picture
                               : ScaleNearest(picture, setup.screenWidth, setup.screenHeight);
  Session session(desktop, setup);
  for (int32_t i = 0; i < options.frames; ++i) {
    const FrameRecord record = session.NextFrame();
    WritePng(FramePath(options.outDir, i),
             options.view == OutputView::FrameSize ? session.FrameImage() : session.ScreenImage());
    // The stream is buffered, so this test may see a full disk only some frames later. The test
    // after close() catches what is still pending.
    if (trace.is_open()) {
      trace << TraceLine(record);
      if (!trace) throw ToolError(kExitFailure, "cannot write the trace '" + options.tracePath + "'");
    }
  }
  trace.close();
  // close() on a stream that was never opened also sets the fail state, so the path must be tested
  // first or every run without --trace would end in an error.
  if (!options.tracePath.empty() && trace.fail()) {
    throw ToolError(kExitFailure, "cannot write the trace '" + options.tracePath + "'");
  }
  return 0;
}

}  // namespace
}  // namespace rollimar

int main(int argc, char** argv) {
  using namespace rollimar;
  // The run environment: only the switch to the portable pixel paths.
  const char* portable = std::getenv("ROLLIMAR_DISABLE_AVX2");
  // Only the exact text "1" counts. The switch is made before any pixel work starts.
  if (portable != nullptr && std::string_view(portable) == "1") UseCpuFeatures(kNoCpuFeatures);
  try {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const RenderOptions options = ParseOptions(args);
    if (options.help) {
      std::cout << UsageText();
      return 0;
    }
    for (const std::string& note : options.notes) std::cerr << "rollimar-render: " << note << '\n';
    return Run(options);
  } catch (const ToolError& e) {
    std::cerr << "rollimar-render: " << e.what() << '\n';
    return e.ExitCode();
  } catch (const std::bad_alloc&) {
    // bad_alloc is itself a std::exception, so this handler has to stand before the general one to
    // be reached.
    std::cerr << "rollimar-render: out of memory\n";
    return kExitFailure;
  } catch (const std::exception& e) {
    std::cerr << "rollimar-render: " << e.what() << '\n';
    return kExitFailure;
  }
}
