// The command line the screen-saver front ends (rollimar and
// rollimar-wayland) share over the one grammar: their wording of its faults,
// their --seed and --frames, and the --help lines of the settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "command_line.h"

namespace rollimar {

// A fault of the grammar in the front ends' words ("unknown option '--x'
// (see --help)").
std::string DescribeSaverUsage(const UsageProblem& problem);

// --seed: any 32-bit value, unsigned decimal up to 4294967295 as well as
// every integer text the settings take, as its 32 bits. Throws UsageError.
uint32_t SeedOption(const std::string& value);
// --frames: an integer of at least 1. Throws UsageError.
int32_t FramesOption(const std::string& value);

// The settings' lines of --help. `stretchedOver` names what a full-screen
// frame covers ("the window"), `driftsOn` what follows "drifting over
// black" for a windowed one (empty, or " on the first output").
std::string SettingsHelpLines(std::string_view stretchedOver, std::string_view driftsOn);

}  // namespace rollimar
