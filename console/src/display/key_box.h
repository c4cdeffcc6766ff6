// The key overlay's box (Ctrl+F1): the program's keys and the window's in rows of text, and
// the box around them in text cells, drawn into the window's picture or shown as text by a
// backend that lays it out at its own size.
#pragma once

#include "display/render.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace console::detail {

struct KeyLine {
    std::string keys;
    std::string meaning;
};

// What the overlay shows, kept from the ProgramInfo for the whole run (CP866 bytes).
struct KeyGuide {
    std::string program_name;
    std::vector<KeyLine> program;
    std::vector<KeyLine> window;
    std::vector<KeyLine> saves;  // the saved moments, under the window's keys
};

// A row of the box's text (CP866 bytes) and how it is coloured.
struct OverlayRow {
    enum class Style { heading, key, note } style = Style::key;
    // Style::key: the keys, padded to their column (blank on a meaning's later rows), or
    // alone on their row when longer than the column.
    std::string keys;
    std::string text;  // the heading, the meaning's part on this row, or the note

    bool is_blank() const { return style == Style::note && text.empty(); }
    std::size_t width() const { return keys.size() + text.size(); }
};

// The rows inside the box, each at most `width` characters: the program's keys, the window's
// under a heading, and how to close it. A meaning too long for its column goes on over as
// many rows as it needs, broken between words.
std::vector<OverlayRow> key_overlay_rows(const KeyGuide& guide, std::size_t width);

// Where the rows are more than `capacity`, the blank rows are left out.
void leave_out_blank_rows_beyond(std::vector<OverlayRow>& rows, std::size_t capacity);

// A colour of the program's picture under the box: darkened to a quarter.
constexpr std::uint32_t under_key_box(std::uint32_t rgb) { return (rgb >> 2) & 0x3F3F3Fu; }

// The box's text cells: `columns` wide (at least 6) and two rows higher than `rows`, its
// frame around them, the program's name in its top edge and `footer` (when not empty) in its
// bottom one, the rows between the frame's blank columns in the colours of their styles, and
// a note in the middle.
TextFrame key_box_cells(std::string_view program_name, std::span<const OverlayRow> rows,
                        int columns, std::string_view footer = {});

}  // namespace console::detail
