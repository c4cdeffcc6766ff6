// The display side of the console for the other areas.
#pragma once

namespace console::detail {

struct State;

// Sets the mode (a number find_mode knows) with the colour switch (0 or 1), unless it is the
// current one: variant 1 tells modes 0 and 1 apart by the switch too, variant 2 never. A
// change clears the screen and resets the colours, the border, the text colours and cursor
// and the graphics cursor. True when the mode changed.
bool select_mode(State& state, int mode, int colour_switch);

}  // namespace console::detail
