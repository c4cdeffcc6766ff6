// The browser's key events as PC keys. The page hands over what a KeyboardEvent says; no
// browser API here, so the mapping can be checked natively.
#pragma once

#include "backend/key_map.h"

#include <string_view>

namespace console::detail {

struct BrowserKey {
    std::string_view code;  // KeyboardEvent.code: the physical key, "ArrowUp", "KeyC", "Numpad7"
    std::string_view key;   // KeyboardEvent.key: what the layout makes of it, "c", "с", "Enter"
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool num_lock = false;
    bool repeat = false;
};

// The physical key decides which PC key it is; only the letter of a Ctrl combination follows
// the layout, as in the window.
KeyPress key_press_from_browser(const BrowserKey& key);

// The characters the key types in the user's layout (UTF-8), or empty: KeyboardEvent.key is
// a character only for keys that type one; named keys ("Enter", "F1") type none.
std::string_view typed_text(const BrowserKey& key);

}  // namespace console::detail
