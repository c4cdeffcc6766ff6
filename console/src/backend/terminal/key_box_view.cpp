/*
 * Lays the key list out as a box in the middle of a terminal screen, over a darkened copy of what
 * was there, and scrolls it. Each call of over() lays the rows out anew for the given size and
 * records how many there are, how many show and which is first. scroll() works from that record
 * and moves only the first row, so a scroll is seen at the next over().
 */
#include "backend/terminal/key_box_view.h"

#include <console/window_keys.h>

#include <algorithm>

namespace console::detail {
namespace {

// The program's picture at each side of the box, and the box's frame and blank column
// around its text.
constexpr int kMargin = 2;
constexpr int kAroundText = 2;

}  // namespace

KeyBoxView::KeyBoxView(const KeyGuide& guide) : m_guide(guide) {
    const std::string_view full_screen = window_key(WindowAction::toggle_fullscreen).keys;
    // Edits the view's own copy of the guide, dropping lines whose key text equals the full-screen
    // action's.
    std::erase_if(m_guide.window, [&](const KeyLine& line) { return line.keys == full_screen; });
}

CellGrid KeyBoxView::over(const CellGrid* under, int top, int left, int columns, int rows) {
    CellGrid grid{columns, rows, {}, std::nullopt};
    grid.cells.assign(static_cast<std::size_t>(columns * rows), {U' ', 0, 0});
    if (under) {
        for (int r = 0; r < under->rows; ++r)
            for (int c = 0; c < under->columns; ++c) {
                // The program's grid may lie partly outside the screen; those cells are skipped.
                if (top + r < 0 || top + r >= rows || left + c < 0 || left + c >= columns) continue;
                TerminalCell cell = under->at(r, c);
                cell.foreground = under_key_box(cell.foreground);
                cell.background = under_key_box(cell.background);
                grid.at(top + r, left + c) = cell;
            }
    }

    // Margin and frame take 4 columns at each side, so 80 columns leave 72 for text.
    const int widest = std::max(columns - 2 * (kMargin + kAroundText), 1);
    m_rows = key_overlay_rows(m_guide, static_cast<std::size_t>(widest));
    // Two rows go to the box's top and bottom edges: 25 rows leave 23.
    const auto capacity = static_cast<std::size_t>(std::max(rows - 2, 1));
    leave_out_blank_rows_beyond(m_rows, capacity);
    m_shown = std::min(m_rows.size(), capacity);
    // Pulls the scroll position back when a new layout has less to scroll: of 40 rows, first row
    // 17 becomes 12 once 28 fit.
    m_first = std::min(m_first, m_rows.size() - m_shown);

    std::string footer;
    if (m_shown < m_rows.size()) {
        // Code page 866's arrows up and down.
        footer = "\x18\x19 PgUp PgDn: rows " + std::to_string(m_first + 1) + "-" +
                 std::to_string(m_first + m_shown) + " of " + std::to_string(m_rows.size());
    }
    std::size_t text_width = m_guide.program_name.size() + 8;  // " NAME: keys " on the edge
    text_width = std::max(text_width, footer.size() + 2);
    for (const OverlayRow& row : m_rows) text_width = std::max(text_width, row.width());
    const int box_columns =
        std::min(static_cast<int>(text_width) + 2 * kAroundText, columns - 2 * kMargin);
    const auto first = m_rows.begin() + static_cast<std::ptrdiff_t>(m_first);
    const std::vector<OverlayRow> shown(first, first + static_cast<std::ptrdiff_t>(m_shown));
    const CellGrid box =
        text_cells(key_box_cells(m_guide.program_name, shown, box_columns, footer));
    const int box_top = (rows - box.rows) / 2;
    const int box_left = (columns - box.columns) / 2;
    // The box holds at least one row between its edges, so on a very low terminal its bottom is
    // cut off.
    for (int r = 0; r < box.rows && box_top + r < rows; ++r)
        for (int c = 0; c < box.columns; ++c) grid.at(box_top + r, box_left + c) = box.at(r, c);
    return grid;
}

bool KeyBoxView::scroll(const KeyPress& press) {
    // Before the first layout both counts are 0, so no key is taken.
    if (m_shown >= m_rows.size() || press.ctrl || press.alt) return false;
    const std::size_t last = m_rows.size() - m_shown;
    // A page keeps one row of the last view in sight: 23 shown rows move by 22.
    const std::size_t page = std::max<std::size_t>(m_shown - 1, 1);
    switch (press.key) {
    // The position is unsigned, so it is lowered by no more than its own value, which stops it at
    // 0 instead of wrapping.
    case PcKey::up: m_first -= std::min<std::size_t>(m_first, 1); break;
    case PcKey::down: m_first = std::min(m_first + 1, last); break;
    case PcKey::page_up: m_first -= std::min(m_first, page); break;
    case PcKey::page_down: m_first = std::min(m_first + page, last); break;
    case PcKey::home: m_first = 0; break;
    case PcKey::end: m_first = last; break;
    default: return false;
    }
    // True even when the box was already at its end, so the key does not reach the program.
    return true;
}

}  // namespace console::detail
