// What a terminal shows, cell by cell, and the bytes that bring a terminal from the grid it
// shows to the next one: only the cells that changed, each colour said once per run.
#pragma once

#include "backend/terminal/colours.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace console::detail {

struct TextFrame;

struct TerminalCell {
    char32_t ch = U' ';
    std::uint32_t foreground = 0xAAAAAA;  // 0xRRGGBB
    std::uint32_t background = 0;
    bool operator==(const TerminalCell&) const = default;
};

struct CellGrid {
    int columns = 0;
    int rows = 0;
    std::vector<TerminalCell> cells;  // row by row
    // Where the terminal's cursor stands, 0-based in the grid; nullopt: hidden.
    std::optional<std::pair<int, int>> cursor;

    TerminalCell& at(int row, int column) {
        return cells[static_cast<std::size_t>(row * columns + column)];
    }
    const TerminalCell& at(int row, int column) const {
        return cells[static_cast<std::size_t>(row * columns + column)];
    }
};

// The text screen as the PC shows it at the frame's blink phase: each character as its
// Unicode form in its colours, a blinking one hidden while the phase is off, and the cursor
// where the program has it while it is visible and the phase is on.
CellGrid text_cells(const TextFrame& frame);

// Paints grids onto a terminal whose screen it knows: from the second paint on, only what
// differs from the grid it painted last.
class GridPainter {
public:
    explicit GridPainter(ColourDepth depth) : m_depth(depth) {}

    // The bytes that show `grid` with its top left cell at (top, left) of the terminal,
    // 0-based. A grid of another size or place than the last is painted whole on a cleared
    // screen.
    std::string paint(const CellGrid& grid, int top, int left);
    // The terminal's screen is no longer known (cleared, resized, taken by another program
    // for a while): the next paint clears it and paints everything.
    void forget();

    // What the painter last left on the terminal, so that it says only changes.
    struct Pen {
        int row = -1;  // where the terminal's cursor is, terminal coordinates; -1: unknown
        int column = -1;
        std::optional<std::uint32_t> foreground;
        std::optional<std::uint32_t> background;
    };

private:
    ColourDepth m_depth;
    bool m_known = false;
    CellGrid m_shown;
    int m_top = 0;
    int m_left = 0;
    bool m_cursor_shown = false;
    Pen m_pen;
};

// The UTF-8 bytes of a character.
void append_utf8(std::string& out, char32_t ch);

}  // namespace console::detail
