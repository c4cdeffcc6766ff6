// Colours as a terminal takes them: exact 24-bit colour where it says it has it, else the
// nearest of the 256-colour palette, else the 16 ANSI colours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console::detail {

enum class ColourDepth { ansi_16, palette_256, true_colour };

// From the terminal's own word: COLORTERM "truecolor" or "24bit" gives 24-bit colour; a TERM
// that names 256 colours the palette; anything else the 16 ANSI colours.
ColourDepth colour_depth_of(std::string_view colorterm, std::string_view term);

// The SGR parameters (without CSI and "m") for `rgb` (0xRRGGBB) as the foreground or the
// background colour at `depth`.
std::string sgr_colour(std::uint32_t rgb, bool foreground, ColourDepth depth);

// The colour of the 256-colour palette (16..255: the 6x6x6 cube and the greys; never the 16
// the user sets) nearest to `rgb`.
int nearest_palette_colour(std::uint32_t rgb);

// The ANSI colour (0..15: black, red, green, yellow, blue, magenta, cyan, white, then their
// bright forms) nearest to `rgb`, the ANSI colours taken as the PC's own 16.
int nearest_ansi_colour(std::uint32_t rgb);

}  // namespace console::detail
