// Turning the display state into the picture the user sees.
#pragma once

#include "display/screen.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace console::detail {

struct KeyGuide;

// The text screen as its cells, for a backend that shows text as text.
struct TextFrame {
    int columns = 0;
    int rows = 0;
    std::vector<TextCell> cells;  // row by row
    // The phase the pixels show: blinking characters (attribute bit 7) are hidden while it is
    // off, and a visible cursor is drawn while it is on.
    bool blink_on = true;
    bool cursor_visible = false;  // the program shows the cursor (it blinks with the phase)
    int cursor_row = 0;           // 0-based
    int cursor_column = 0;
    // The pixels of one cell: 8x16 on the text screen, the mode's cell in a graphics mode;
    // the first row of cells starts `top_px` pixels down.
    int cell_width = 8;
    int cell_height = 16;
    int top_px = 0;

    const TextCell& cell(int row, int column) const {
        return cells[static_cast<std::size_t>(row * columns + column)];
    }
};

// 0x00RRGGBB pixels, row by row: the mode's own size, or 640x400 for the text screen; with
// the text screen's cells beside them when the picture is the text screen, or the characters
// written in a graphics mode (each over its cell, which later drawing may have covered).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::optional<TextFrame> text;
    std::optional<TextFrame> characters;
    // Set when the picture is the key overlay (display/key_box.h): what its box shows, for a
    // backend that shows the box as text at its own size.
    std::shared_ptr<const KeyGuide> key_guide;
};

// The RGB value of each of the 16 standard PC colours.
std::uint32_t standard_colour(int index);

// A graphics mode's screen, one picture pixel a screen pixel. The text screen is the text
// side's (render in text/text_render.h).
void render_graphics(const Screen& screen, Picture& out);

}  // namespace console::detail
