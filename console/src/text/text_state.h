// The text cursor and colours of one program.
#pragma once

#include <cstdint>

namespace console::detail {

// The colours of the characters written now. The defaults, light grey on black without
// blinking, are those at the start and after a mode change, and the reports' and the
// interpreter's own.
struct TextColours {
    int foreground = 7;  // 0..15
    bool blink = false;
    int background = 0;  // 0..7 as shown
};

struct TextState {
    int row = 1;                  // 1..25
    int column = 1;               // 1..columns of the mode
    TextColours colours;          // dosten::Saved keeps a copy and puts it back
    bool cursor_visible = false;  // the text screen shows a blinking cursor (line input)
    // Scrolls so far: line input moves the places of its echoed characters up with them.
    unsigned scroll_count = 0;

    // The PC attribute byte of characters written now: blink, background, foreground.
    std::uint8_t attribute() const {
        return static_cast<std::uint8_t>((colours.blink ? 0x80 : 0) |
                                         (colours.background & 7) << 4 | (colours.foreground & 15));
    }
};

}  // namespace console::detail
