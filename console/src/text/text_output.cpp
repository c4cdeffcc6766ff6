/*
 * Writes characters into the screen's cell grid, draws their glyphs as pixels in graphics modes
 * and keeps the cursor in step. A character goes from write_glyph to put_char; filling the last
 * column leads on to new_line and, at the bottom, to scroll_up. act_on_control sends control codes
 * to these same functions or to small cursor moves. Rows and columns count from 1 here but from 0
 * in the grid, hence the - 1 at the cell accesses.
 */
#include "text/text_output.h"

#include <algorithm>

#include "text/font.h"

namespace console::detail {

namespace {

constexpr int kTabWidth = 8;
constexpr std::uint8_t kGraphicsCellAttribute = 0x07;

const Font& graphics_font(const ModeInfo& mode) {
    return mode.cell_height == 14 ? font_8x14() : font_8x8();
}

void draw_glyph(Screen& screen, int row, int column, std::uint8_t ch) {
    const ModeInfo& mode = screen.mode();
    const auto glyph = graphics_font(mode).glyph(ch);
    const auto ink = screen.reduce_colour(screen.drawing.graphics_text_colour);
    const int left = (column - 1) * mode.cell_width;
    const int top = (row - 1) * mode.cell_height;
    for (int y = 0; y < mode.cell_height && y < static_cast<int>(glyph.size()); ++y) {
        const auto bits = glyph[static_cast<std::size_t>(y)];
        for (int x = 0; x < mode.cell_width; ++x) {
            // Bit 7 is the leftmost pixel. Clear bits are written as 0 too, so the glyph replaces
            // whatever picture was under its cell.
            screen.set_pixel(left + x, top + y, (bits & (0x80 >> x)) ? ink : 0);
        }
    }
}

void blank_cell_row(Screen& screen, int row, std::uint8_t attribute) {
    for (int c = 0; c < screen.mode().columns; ++c)
        screen.writable_cell(row - 1, c) = {' ', attribute};
}

// Goes from the top down so that each row is read before it is overwritten. last_row keeps its old
// contents, so callers blank it afterwards.
void move_cell_rows_up(Screen& screen, int first_row, int last_row) {
    for (int r = first_row; r < last_row; ++r) {
        for (int c = 0; c < screen.mode().columns; ++c)
            screen.writable_cell(r - 1, c) = screen.cell(r, c);
    }
}

void scroll_pixels_up(Screen& screen) {
    const ModeInfo& mode = screen.mode();
    auto& pixels = screen.pixels();
    // One cell row in pixels: cells 8 high on a picture 320 wide give 8 * 320 = 2560.
    const auto shift = static_cast<std::ptrdiff_t>(mode.cell_height) * mode.width;
    std::copy(pixels.begin() + shift, pixels.end(), pixels.begin());
    std::fill(pixels.end() - shift, pixels.end(), std::uint8_t{0});
}

// Stays put at the last column of rows 24 and 25; unlike write_glyph, it does not scroll.
void cursor_right(const Screen& screen, TextState& text) {
    if (text.column < screen.mode().columns) {
        ++text.column;
    } else if (text.row < kLastScrollRow) {
        ++text.row;
        text.column = 1;
    }
}

void cursor_left(const Screen& screen, TextState& text) {
    if (text.column > 1) {
        --text.column;
    } else if (text.row > 1) {
        --text.row;
        text.column = screen.mode().columns;
    }
}

// Writes at least one space, erasing what was there: column 1 goes to 9, and so does column 8. A
// wrap to column 1 also ends the loop, since (1 - 1) % 8 is 0.
void tab(Screen& screen, TextState& text) {
    do {
        write_glyph(screen, text, ' ');
    } while ((text.column - 1) % kTabWidth != 0);
}

}  // namespace

void put_char(Screen& screen, const TextState& text, int row, int column, std::uint8_t ch) {
    if (screen.mode().text) {
        screen.writable_cell(row - 1, column - 1) = {ch, text.attribute()};
        return;
    }
    screen.writable_cell(row - 1, column - 1) = {ch, kGraphicsCellAttribute};
    draw_glyph(screen, row, column, ch);
}

void write_glyph(Screen& screen, TextState& text, std::uint8_t ch) {
    put_char(screen, text, text.row, text.column, ch);
    if (text.column < screen.mode().columns) {
        ++text.column;
    } else {
        new_line(screen, text);
    }
}

void new_line(Screen& screen, TextState& text) {
    if (text.row < kLastScrollRow) {
        ++text.row;
    } else {
        scroll_up(screen, text);
        text.row = kLastScrollRow;
    }
    text.column = 1;
}

void scroll_up(Screen& screen, TextState& text) {
    // Counted before the modes part, so that both kinds of scroll reach the counter.
    ++text.scroll_count;
    if (screen.mode().text) {
        move_cell_rows_up(screen, 1, kLastScrollRow);
        blank_cell_row(screen, kLastScrollRow, text.attribute());
        return;
    }
    const int rows = screen.mode().rows;
    move_cell_rows_up(screen, 1, rows);
    blank_cell_row(screen, rows, kGraphicsCellAttribute);
    // Cells and pixels must move together, or the grid would no longer match the picture.
    scroll_pixels_up(screen);
}

void clear_text_screen(Screen& screen, TextState& text) {
    const ModeInfo& mode = screen.mode();
    const auto attribute = mode.text ? text.attribute() : kGraphicsCellAttribute;
    for (int r = 1; r <= mode.rows; ++r) blank_cell_row(screen, r, attribute);
    if (!mode.text) {
        auto& pixels = screen.pixels();
        std::fill(pixels.begin(), pixels.end(), std::uint8_t{0});
        screen.drawing.last_point = {static_cast<float>(mode.width / 2),
                                     static_cast<float>(mode.height / 2)};
    }
    text.row = 1;
    text.column = 1;
}

// A false return leaves screen and cursor untouched. Codes 10 and 13 each start a new line, so the
// pair gives two; 30 and 31 stop at the edge without scrolling.
bool act_on_control(Screen& screen, TextState& text, std::uint8_t ch) {
    switch (ch) {
    case 9: tab(screen, text); return true;
    case 10:
    case 13: new_line(screen, text); return true;
    case 11: text.row = text.column = 1; return true;
    case 12: clear_text_screen(screen, text); return true;
    case 28: cursor_right(screen, text); return true;
    case 29: cursor_left(screen, text); return true;
    case 30: text.row = std::max(1, text.row - 1); return true;
    case 31:
        if (text.row < kLastScrollRow) ++text.row;
        return true;
    default: return false;
    }
}

}  // namespace console::detail
