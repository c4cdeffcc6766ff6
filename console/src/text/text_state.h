// The text cursor and colours of one program.
#pragma once

#include <cstdint>

namespace console::detail {

struct TextState {
    static constexpr int kDefaultForeground = 7;  // light grey
    static constexpr int kDefaultBackground = 0;  // black

    int row = 1;                          // 1..25
    int column = 1;                       // 1..columns of the mode
    int foreground = kDefaultForeground;  // 0..15
    bool blink = false;
    int background = kDefaultBackground;  // 0..7 as shown
    bool cursor_visible = false;          // the text screen shows a blinking cursor (line input)
    // Scrolls so far: line input moves the places of its echoed characters up with them.
    unsigned scroll_count = 0;

    // Light grey on black without blinking: the colours at the start, after a mode change,
    // and of the reports and the interpreter's own text.
    void use_default_colours() {
        foreground = kDefaultForeground;
        blink = false;
        background = kDefaultBackground;
    }

    // The PC attribute byte of characters written now: blink, background, foreground.
    std::uint8_t attribute() const {
        return static_cast<std::uint8_t>((blink ? 0x80 : 0) | (background & 7) << 4 |
                                         (foreground & 15));
    }
};

}  // namespace console::detail
