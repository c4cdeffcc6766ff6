/*
 * Turns the screen into a Picture, choosing by mode between the text drawing here and
 * render_graphics. For text, the pixel buffer is sized first, then each cell is painted, then the
 * cursor on top, and last the cells and cursor are copied into the picture's text frame. The
 * screen and text state are only read.
 */
#include "text/text_render.h"

#include <algorithm>

#include "display/render.h"
#include "display/screen.h"
#include "text/font.h"
#include "text/text_state.h"

namespace console::detail {

namespace {

constexpr int kGlyphWidth = 8;
constexpr int kCursorLines = 2;
constexpr std::uint8_t kBlinkBit = 0x80;

// Splits the attribute: 0x9E is blinking, paper 1, ink 14. A hidden character has all its bits
// cleared, which leaves a cell of plain paper. out.pixels must already have its full size, as the
// row pointer is not checked.
void draw_cell(const TextCell& cell, bool blink_on, int left, int top, Picture& out) {
    const Font& font = font_8x16();
    const std::uint32_t ink = standard_colour(cell.attribute & 0x0F);
    const std::uint32_t paper = standard_colour((cell.attribute >> 4) & 0x07);
    const bool hidden = (cell.attribute & kBlinkBit) && !blink_on;
    const auto glyph = font.glyph(cell.ch);
    for (int y = 0; y < font.height; ++y) {
        const auto bits = hidden ? 0 : glyph[static_cast<std::size_t>(y)];
        std::uint32_t* row = &out.pixels[static_cast<std::size_t>((top + y) * out.width + left)];
        for (int x = 0; x < kGlyphWidth; ++x) row[x] = (bits & (0x80 >> x)) ? ink : paper;
    }
}

// Takes the ink of the cell under the cursor, not the current text colours. Clamping keeps a
// position outside the grid from writing beyond the buffer.
void draw_cursor(const Screen& screen, const TextState& text, Picture& out) {
    const int columns = screen.mode().columns;
    const int row = std::clamp(text.row, 1, screen.mode().rows) - 1;
    const int column = std::clamp(text.column, 1, columns) - 1;
    const std::uint32_t ink = standard_colour(screen.cell(row, column).attribute & 0x0F);
    const int height = font_8x16().height;
    // With 16 glyph rows this covers rows 14 and 15.
    for (int y = height - kCursorLines; y < height; ++y) {
        std::uint32_t* line = &out.pixels[static_cast<std::size_t>((row * height + y) * out.width +
                                                                   column * kGlyphWidth)];
        std::fill(line, line + kGlyphWidth, ink);
    }
}

void fill_text_frame(const Screen& screen, const TextState& text, bool blink_on, TextFrame& out) {
    const ModeInfo& mode = screen.mode();
    out.columns = mode.columns;
    out.rows = mode.rows;
    out.cells.resize(static_cast<std::size_t>(mode.columns * mode.rows));
    for (int r = 0; r < mode.rows; ++r)
        for (int c = 0; c < mode.columns; ++c)
            out.cells[static_cast<std::size_t>(r * mode.columns + c)] = screen.cell(r, c);
    out.blink_on = blink_on;
    out.cursor_visible = text.cursor_visible;
    // The frame counts the cursor from 0, while TextState counts from 1.
    out.cursor_row = std::clamp(text.row, 1, mode.rows) - 1;
    out.cursor_column = std::clamp(text.column, 1, mode.columns) - 1;
}

}  // namespace

void render_text_screen(const Screen& screen, const TextState& text, bool blink_on, Picture& out) {
    const ModeInfo& mode = screen.mode();
    const int height = font_8x16().height;
    out.width = mode.columns * kGlyphWidth;
    out.height = mode.rows * height;
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int r = 0; r < mode.rows; ++r) {
        for (int c = 0; c < mode.columns; ++c) {
            draw_cell(screen.cell(r, c), blink_on, c * kGlyphWidth, r * height, out);
        }
    }
    // Has to follow the cells, because draw_cell fills the whole cell and would wipe the
    // underline.
    if (text.cursor_visible && blink_on) draw_cursor(screen, text, out);
    fill_text_frame(screen, text, blink_on, out.text.emplace());
    // The same Picture may be passed again, so characters left from an earlier use are dropped.
    out.characters.reset();
}

void render(const Screen& screen, const TextState& text, bool blink_on, Picture& out) {
    if (screen.mode().text) {
        render_text_screen(screen, text, blink_on, out);
        return;
    }
    render_graphics(screen, out);
}

}  // namespace console::detail
