// A keyboard-only line-drawing editor on the 640x200 two-colour screen: an arrow cursor
// steered with the cursor keys, a pen lowered with Space and lifted with minus, every
// pen-down step recorded as a path command in a picture file named at the start.
#pragma once

#include <console/console.h>

namespace painter {

void run(console::Console& c);

// The two title screens, each on its own (shown one after the other by run).
void show_first_title(console::Console& c);
void show_second_title(console::Console& c);

}  // namespace painter
