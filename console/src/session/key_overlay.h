// The key overlay: the program's keys and the window's in a box over the frozen program's
// picture. It is drawn for the window alone; the program's screen stays as it is.
#pragma once

#include "display/render.h"

#include <console/program.h>

#include <string>
#include <vector>

namespace console::detail {

struct KeyLine {
    std::string keys;
    std::string meaning;
};

// What the overlay shows, kept from the ProgramInfo for the whole run.
struct KeyGuide {
    std::string program_name;
    std::vector<KeyLine> program;
    std::vector<KeyLine> window;
    std::vector<KeyLine> saves;  // the saved moments, under the window's keys

    static KeyGuide of(const ProgramInfo& info);
};

// A row of the box's text (CP866 bytes) and how it is coloured.
struct OverlayRow {
    enum class Style { heading, key, note } style = Style::key;
    // Style::key: the keys, padded to their column (blank on a meaning's later rows), or
    // alone on their row when longer than the column.
    std::string keys;
    std::string text;  // the heading, the meaning's part on this row, or the note
};

// The rows inside the box, each at most `width` characters: the program's keys, the window's
// under a heading, and how to close it. A meaning too long for its column goes on over as
// many rows as it needs, broken between words.
std::vector<OverlayRow> key_overlay_rows(const KeyGuide& guide, std::size_t width);

// 640x480, the 4:3 frame in 80 columns of 30 rows: `under` (of any size) enlarged to it and
// darkened, and the box of rows over it in the 8x16 glyphs, or the 8x14 or 8x8 ones when it
// needs more rows than those leave room for (without its blank rows first).
Picture draw_key_overlay(const Picture& under, const KeyGuide& guide);

}  // namespace console::detail
