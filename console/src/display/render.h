// Turning the display state into the picture the user sees.
#pragma once

#include <cstdint>
#include <vector>

namespace console::detail {

class Screen;

// 0x00RRGGBB pixels, row by row: the mode's own size, or 640x400 for the text screen.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// The RGB value of each of the 16 standard PC colours.
std::uint32_t standard_colour(int index);

// A graphics mode's screen, one picture pixel a screen pixel. The text screen is the text
// side's (render in text/text_render.h).
void render_graphics(const Screen& screen, Picture& out);

}  // namespace console::detail
