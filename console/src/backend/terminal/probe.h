// What a terminal can do, asked of it at start: each query answered only by a terminal
// that has the feature, and the primary device attributes last, which every terminal
// answers, so that its answer closes the round without waiting for a timeout.
#pragma once

#include <string>
#include <string_view>

namespace console::detail {

struct TerminalAbilities {
    bool synchronized_output = false;  // DEC private mode 2026: a frame shown whole
    bool kitty_keyboard = false;       // the kitty keyboard protocol (Esc told apart)
    bool kitty_graphics = false;       // the kitty graphics protocol
    bool sixel = false;                // sixel pictures (device attribute 4)
    int cell_width_px = 0;             // a character cell in pixels; 0: not said
    int cell_height_px = 0;
    int screen_width_px = 0;  // the text area in pixels; 0: not said
    int screen_height_px = 0;
};

// The queries, in one write.
std::string_view probe_queries();

// Reads the answers out of what the terminal sent back. Bytes that answer nothing (keys
// typed meanwhile) are left in `input`; true once the device attributes came, the last
// answer.
bool take_probe_answers(std::string& input, TerminalAbilities& abilities);

}  // namespace console::detail
