// The text cursor and colours of one program.
#pragma once

namespace console::detail {

struct TextState {
    int row = 1;     // 1..25
    int column = 1;  // 1..columns of the mode
    int foreground = 7;  // 0..15
    bool blink = false;
    int background = 0;  // 0..7 as shown
    bool cursor_visible = false;  // the text screen shows a blinking cursor (line input)
};

}  // namespace console::detail
