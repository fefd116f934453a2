// The command line of rollimar-wayland: the saver's settings with the same
// option words, defaults, limits, steps and messages as rollimar, and the
// program's own few options.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command_line.h"
#include "settings.h"

namespace rollimar::wayland {

struct Options {
  TSaverSettings settings;  // limited and stepped like stored values
  // One line for each given setting that had to be limited or stepped, for
  // standard error.
  std::vector<std::string> notes;
  bool help = false;
  bool version = false;
  bool verbose = false;  // say on standard error what was found and how frames are shown
  // For tests and measurements: a fixed seed of the generator, and an end
  // after so many frames.
  std::optional<uint32_t> seed;
  std::optional<int64_t> frames;
};

// Throws UsageError (the core's: a command line that cannot be used) for an
// unknown option, a missing value or a value that is not a number. A
// setting's value outside its limits or off its step is no error: it is
// taken as the store takes it, with a note.
Options ParseOptions(std::span<const char* const> args);

// The --help text, which the manual page is made from.
std::string HelpText();

}  // namespace rollimar::wayland
