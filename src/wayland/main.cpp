// rollimar-wayland: the saver on Wayland compositors of the wlroots family,
// started by their idle daemon (swayidle -w timeout 300 rollimar-wayland) or
// by hand. The entry reads the environment and the command line once and
// hands both to the run.
//
// Exit codes: 0 on every ordinary end; 1 when there is no compositor, it
// lacks what the program needs, or it went away; 2 for a command line that
// cannot be used.
#include <cstdio>
#include <exception>
#include <span>
#include <string>

#include "cpu_features.h"
#include "run_environment.h"
#include "saver.h"
#include "stop_signal.h"
#include "wayland_options.h"

int main(int argc, char** argv) {
  using namespace rollimar::wayland;
  InstallStopHandlers();
  const RunEnvironment environment = ReadRunEnvironment();
  if (environment.portablePixels) rollimar::UseCpuFeatures(rollimar::kNoCpuFeatures);
  Options options;
  try {
    options = ParseOptions(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
  } catch (const rollimar::UsageError& error) {
    std::fprintf(stderr, "rollimar-wayland: %s\n", error.what());
    return 2;
  }
  if (options.help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("rollimar-wayland %s\n", ROLLIMAR_VERSION);
    return 0;
  }
  for (const std::string& note : options.notes) std::fprintf(stderr, "rollimar-wayland: %s\n", note.c_str());
  try {
    return RunSaver(options, environment);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rollimar-wayland: %s\n", error.what());
    return 1;
  }
}
