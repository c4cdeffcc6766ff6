// SDL's key events as PC keys.
#pragma once

#include "backend/key_map.h"

#include <SDL.h>

namespace console::detail {

// The physical key (scan code) decides which PC key it is, so the cursor keys and the keypad
// work in every layout; only the letter of a Ctrl combination follows the layout.
KeyPress key_press_from_sdl(const SDL_KeyboardEvent& event);

}  // namespace console::detail
