// The window's own keys, acted on the same way whichever backend reported them.
#pragma once

#include "backend/backend.h"
#include "display/render.h"

#include <filesystem>
#include <functional>
#include <string>

namespace console::detail {

class Sound;

// What the hotkeys act on.
struct HotkeyTargets {
    Backend& backend;                         // shows the notes, switches to the full screen
    Sound& sound;                             // mute and volume
    bool no_sound_device = false;             // then mute and volume change nothing and say why
    std::function<bool()> toggle_pause;       // true when paused now
    std::function<void()> show_keys;          // the key overlay, until any key
    const Picture& shown;                     // the picture last shown, for the screenshot
    std::string screenshot_name;              // NAME-YYYYMMDD-HHMMSS.png
    std::filesystem::path screenshot_folder;  // empty: the user's pictures folder
};

// Does what the key is for and tells the user in a note.
void act_on_hotkey(Hotkey key, const HotkeyTargets& targets);

}  // namespace console::detail
