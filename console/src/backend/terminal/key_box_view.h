// The key overlay (Ctrl+F1) as text in the terminal's own cells: the box laid out for the
// terminal's size over the darkened program, scrolled with the arrows, PgUp, PgDn, Home and
// End where it has more rows than the terminal.
#pragma once

#include "backend/key_map.h"
#include "backend/terminal/cell_grid.h"
#include "display/key_box.h"

namespace console::detail {

class KeyBoxView {
public:
    // The guide's keys but the full screen's, which a terminal does not have.
    explicit KeyBoxView(const KeyGuide& guide);

    // The terminal's screen of columns x rows: `under` (the program as shown, its top left
    // cell at (top, left)) darkened, or a blank screen without it, and the box in the middle,
    // as wide as its rows need and at most the terminal's columns but two at each side, as
    // high as they need and at most the terminal's rows. Rows beyond those show as far as
    // they are scrolled, and the box's bottom edge says which.
    CellGrid over(const CellGrid* under, int top, int left, int columns, int rows);
    // Scrolls the box for its scrolling keys (without Ctrl or Alt) while it has more rows than
    // it shows; false for any other key, which is the program's to take.
    bool scroll(const KeyPress& press);

private:
    KeyGuide m_guide;
    // As last laid out.
    std::vector<OverlayRow> m_rows;
    std::size_t m_shown = 0;
    std::size_t m_first = 0;
};

}  // namespace console::detail
