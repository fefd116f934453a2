// The command line of rollimar, in the conventions of X11 screen-saver
// programs (one or two leading dashes): where to draw, and the saver's
// settings with the same defaults, limits and steps as the stored ones.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_line.h"
#include "settings.h"

namespace rollimar::x11 {

enum class TargetMode {
  OwnWindow,  // --window: a window of our own
  Root,       // --root: the daemon's window, a virtual root or the root
  WindowId,   // --window-id ID
};

struct Options {
  TargetMode mode = TargetMode::OwnWindow;
  unsigned long windowId = 0;  // for WindowId
  std::optional<std::string> display;
  TSaverSettings settings;  // limited and stepped like stored values
  // One line for each given setting that had to be limited or stepped, for
  // standard error.
  std::vector<std::string> notes;
  bool help = false;
  bool version = false;
  bool verbose = false;  // say on standard error how frames are shown
  // For tests and measurements: a fixed seed of the generator, and an end
  // after so many frames (the last one stays on a foreign window).
  std::optional<uint32_t> seed;
  std::optional<int64_t> frames;
};

// Throws UsageError (the core's: a command line that cannot be used) for an unknown option, a missing value or a value
// that is not a number. A setting's value outside its limits or off its step is no error: it is taken as the store
// takes it, with a note.
Options ParseOptions(std::span<const char* const> args);

// A window id as X11 programs take it: hexadecimal after 0x, or decimal.
std::optional<unsigned long> ParseWindowId(std::string_view text);

// The --help text.
std::string HelpText();
// The --version text: the program, the product and its version.
std::string VersionText();

}  // namespace rollimar::x11
