/*
 * Turns a text frame into a grid of Unicode cells with RGB colours, and turns one grid after
 * another into the escape sequences that update a terminal. The painter compares each new grid
 * with its copy of the last one and sends the differing cells through move_to and write_cell,
 * which share a pen that mirrors the terminal's cursor and colours. It takes its bytes as shown
 * once returned, so they must reach the terminal whole and in order, or forget() must come before
 * the next paint.
 */
#include "backend/terminal/cell_grid.h"

#include "display/render.h"

#include <console/cp866.h>

namespace console::detail {
namespace {

constexpr std::uint8_t kBlinkBit = 0x80;

using Pen = GridPainter::Pen;

void move_to(std::string& out, Pen& pen, int row, int column) {
    // After a cell is written the pen already stands on the next column, so a run of changed cells
    // needs one move only.
    if (pen.row == row && pen.column == column) return;
    out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
    pen.row = row;
    pen.column = column;
}

void write_cell(std::string& out, Pen& pen, const TerminalCell& cell, ColourDepth depth) {
    std::string sgr;
    // An unset pen colour differs from every value, so the first cell after a reset names both
    // colours.
    if (pen.foreground != cell.foreground) sgr += sgr_colour(cell.foreground, true, depth);
    if (pen.background != cell.background) {
        if (!sgr.empty()) sgr += ';';
        sgr += sgr_colour(cell.background, false, depth);
    }
    if (!sgr.empty()) out += "\x1b[" + sgr + 'm';
    pen.foreground = cell.foreground;
    pen.background = cell.background;
    append_utf8(out, cell.ch);
    // Follows the terminal's own advance, which holds only for characters one column wide.
    ++pen.column;
}

}  // namespace

// The lead byte tells the length and each later byte carries six bits: U+2580 becomes E2 96 80.
void append_utf8(std::string& out, char32_t ch) {
    const auto c = static_cast<std::uint32_t>(ch);
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

CellGrid text_cells(const TextFrame& frame) {
    CellGrid grid{frame.columns, frame.rows, {}, std::nullopt};
    grid.cells.reserve(frame.cells.size());
    for (const TextCell& cell : frame.cells) {
        // Bit 7 is blink, bits 4 to 6 the background and the low four the foreground: 0x9E is
        // colour 14 on colour 1, blinking.
        const bool hidden = (cell.attribute & kBlinkBit) && !frame.blink_on;
        grid.cells.push_back({hidden ? U' ' : cp866_to_unicode(cell.ch),
                              standard_colour(cell.attribute & 0x0F),
                              standard_colour((cell.attribute >> 4) & 0x07)});
    }
    if (frame.cursor_visible && frame.blink_on)
        grid.cursor = std::pair{frame.cursor_row, frame.cursor_column};
    return grid;
}

void GridPainter::forget() {
    m_known = false;
    m_pen = {};
}

std::string GridPainter::paint(const CellGrid& grid, int top, int left) {
    std::string out;
    const bool whole = !m_known || grid.columns != m_shown.columns || grid.rows != m_shown.rows ||
                       top != m_top || left != m_left;
    if (whole) {
        // Hidden while painting, and the screen around the grid in the terminal's own colours.
        out += "\x1b[?25l\x1b[0m\x1b[2J";
        m_cursor_shown = false;
        // The reset drops the colours and clearing does not say where the cursor is, so nothing in
        // the old pen holds.
        m_pen = {};
    }
    Pen& pen = m_pen;
    for (int r = 0; r < grid.rows; ++r) {
        for (int c = 0; c < grid.columns; ++c) {
            const TerminalCell& cell = grid.at(r, c);
            // The old grid is read only when its size equals the new one's, which keeps the index
            // in range.
            if (!whole && m_shown.at(r, c) == cell) continue;
            move_to(out, pen, top + r, left + c);
            write_cell(out, pen, cell, m_depth);
        }
    }
    // Comes after the cells, since writing them drags the cursor along.
    if (grid.cursor) {
        move_to(out, pen, top + grid.cursor->first, left + grid.cursor->second);
        if (!m_cursor_shown) out += "\x1b[?25h";
    } else if (m_cursor_shown) {
        out += "\x1b[?25l";
    }
    m_cursor_shown = grid.cursor.has_value();
    m_shown = grid;
    m_top = top;
    m_left = left;
    m_known = true;
    return out;
}

}  // namespace console::detail
