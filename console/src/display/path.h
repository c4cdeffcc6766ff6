// Path strings: the PC's little drawing language (U D L R E F G H steps with counts, M moves,
// the B and N prefixes, C colour and S scale).
#pragma once

#include "display/screen.h"

#include <string_view>

namespace console::detail {

// Numbers a path string may hold: step counts 0..kPathCountMax, M coordinates and offsets
// within the PC's integer range, C 0..255, S 1..255.
inline constexpr int kPathCountMax = 32767;

// Draws the path from the screen's last_point in its path_colour (Screen::drawing), and
// leaves last_point at the pen's end. C and S change path_colour and path_scale for later
// paths too. On an unknown command, a missing or out-of-range number, it stops there (what
// was drawn stays, the pen is where it stopped) and returns false.
bool run_path(Screen& screen, std::string_view commands);

}  // namespace console::detail
