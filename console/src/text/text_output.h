// Writing characters onto the screen at the text cursor, in every mode: cells in text mode,
// glyphs drawn into the framebuffer (and recorded in the cell grid) in graphics modes.
#pragma once

#include <cstdint>

#include "display/screen.h"
#include "text/text_state.h"

namespace console::detail {

// The last row of the scrolling area; row 25 below it is written only after locate.
inline constexpr int kLastScrollRow = 24;

// Shows the character at a text position (rows and columns from 1) without moving the
// cursor. The position must be on the grid.
void put_char(Screen& screen, const TextState& text, int row, int column, std::uint8_t ch);

// Writes a character at the cursor and moves the cursor on, to the next row at once after
// the last column. Control codes are not interpreted here.
void write_glyph(Screen& screen, TextState& text, std::uint8_t ch);

// The cursor to column 1 of the next row, scrolling on rows 24 and 25.
void new_line(Screen& screen, TextState& text);

// Text mode: rows 2..24 up one row, row 24 blank. Graphics modes: the whole picture up by
// one character cell, the bottom cell row cleared to colour 0.
void scroll_up(Screen& screen, TextState& text);

// Text mode: spaces in the current colours; graphics modes: colour 0 and last_point at the
// centre. The cursor to row 1, column 1.
void clear_text_screen(Screen& screen, TextState& text);

// The cursor-movement and screen control codes 9, 10, 11, 12, 13 and 28..31; false for
// any other code.
bool act_on_control(Screen& screen, TextState& text, std::uint8_t ch);

}  // namespace console::detail
