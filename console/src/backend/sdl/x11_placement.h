// Leaving a new window's place to the window manager on X11.
//
// SDL gives every new window a position, the centre of the screen when none is asked for, and
// tells the window manager that the program chose it: two windows of one size then sit exactly
// on top of each other. Taking that claim back before the window is first shown lets the
// manager place it as it places any other.
#pragma once

#include <SDL.h>

namespace console::detail {

// Nothing when the window is not on X11.
void leave_placement_to_window_manager(SDL_Window* window);

}  // namespace console::detail
